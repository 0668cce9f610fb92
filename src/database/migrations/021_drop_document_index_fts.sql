DROP TRIGGER doc_index_fts_insert;
DROP TRIGGER doc_index_fts_update;
DROP TRIGGER doc_index_fts_delete;
DROP TABLE document_index_fts;

ALTER TABLE document_index DROP COLUMN block_count;

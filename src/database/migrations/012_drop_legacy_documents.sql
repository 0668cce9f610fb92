-- The documents of the database are gone for good: the legacy tables are dropped and the chunks
-- and the queue now belong to the file-first index. Chunks and jobs of documents that have no
-- index row go with their documents.
DROP TRIGGER documents_fts_insert;
DROP TRIGGER documents_fts_update;
DROP TRIGGER documents_fts_delete;
DROP TRIGGER stats_doc_insert;
DROP TRIGGER stats_doc_delete;
DROP TRIGGER stats_doc_soft_delete;
DROP TRIGGER chunks_fts_insert;
DROP TRIGGER chunks_fts_delete;
DROP TRIGGER chunks_fts_update;
DROP TRIGGER stats_chunk_insert;
DROP TRIGGER stats_chunk_delete;
DROP TRIGGER stats_embedding_insert;
DROP TRIGGER stats_embedding_delete;

DROP TABLE documents_fts;
DROP TABLE document_tags;
DROP TABLE document_tags_new;
DROP TABLE file_sync_status;
DROP TABLE messages;
DROP TABLE sections;
DROP TABLE embeddings;

DELETE FROM chunks WHERE document_id NOT IN (SELECT id FROM document_index);
DELETE FROM indexing_queue WHERE document_id NOT IN (SELECT id FROM document_index);

CREATE TABLE chunks_new (
    id INTEGER PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES document_index(id) ON DELETE CASCADE,
    chunk_index INTEGER NOT NULL,
    content TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    token_count INTEGER,
    start_offset INTEGER,
    end_offset INTEGER,
    section_path TEXT,
    chunk_type TEXT DEFAULT 'text',
    created_at TEXT DEFAULT (datetime('now')),
    file_path TEXT,
    UNIQUE (document_id, chunk_index)
);

INSERT INTO chunks_new (
    id, document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset,
    section_path, chunk_type, created_at, file_path)
SELECT
    id, document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset,
    section_path, chunk_type, created_at, file_path
FROM chunks;

DROP TABLE chunks;
ALTER TABLE chunks_new RENAME TO chunks;
CREATE INDEX idx_chunks_document ON chunks(document_id);
CREATE INDEX idx_chunks_hash ON chunks(content_hash);
CREATE INDEX idx_chunks_file_path ON chunks(file_path);

CREATE TABLE indexing_queue_new (
    id INTEGER PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES document_index(id) ON DELETE CASCADE,
    operation TEXT NOT NULL,
    priority INTEGER DEFAULT 5,
    status TEXT DEFAULT 'pending',
    model_id INTEGER REFERENCES embedding_models(id),
    error_message TEXT,
    attempts INTEGER DEFAULT 0,
    created_at TEXT DEFAULT (datetime('now')),
    started_at TEXT,
    completed_at TEXT
);

INSERT INTO indexing_queue_new (
    id, document_id, operation, priority, status, model_id, error_message, attempts, created_at,
    started_at, completed_at)
SELECT
    id, document_id, operation, priority, status, model_id, error_message, attempts, created_at,
    started_at, completed_at
FROM indexing_queue;

DROP TABLE indexing_queue;
ALTER TABLE indexing_queue_new RENAME TO indexing_queue;
CREATE INDEX idx_queue_status_priority ON indexing_queue(status, priority DESC, created_at);
CREATE INDEX idx_queue_document ON indexing_queue(document_id);
CREATE UNIQUE INDEX idx_queue_unique_pending ON indexing_queue(document_id, operation) WHERE status = 'pending';

DROP TABLE documents;

CREATE TRIGGER chunks_fts_insert AFTER INSERT ON chunks BEGIN
    INSERT INTO chunks_fts (rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;

CREATE TRIGGER chunks_fts_delete AFTER DELETE ON chunks BEGIN
    INSERT INTO chunks_fts (chunks_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
END;

CREATE TRIGGER chunks_fts_update AFTER UPDATE OF content, section_path ON chunks BEGIN
    INSERT INTO chunks_fts (chunks_fts, rowid, content, section_path)
    VALUES ('delete', old.id, old.content, old.section_path);
    INSERT INTO chunks_fts (rowid, content, section_path) VALUES (new.id, new.content, new.section_path);
END;

CREATE TRIGGER stats_chunk_insert AFTER INSERT ON chunks BEGIN
    UPDATE indexing_stats SET value = value + 1, updated_at = datetime('now') WHERE key = 'total_chunks';
END;

CREATE TRIGGER stats_chunk_delete AFTER DELETE ON chunks BEGIN
    UPDATE indexing_stats SET value = MAX(0, value - 1), updated_at = datetime('now') WHERE key = 'total_chunks';
END;

CREATE TRIGGER stats_embedding_insert AFTER INSERT ON chunk_embeddings BEGIN
    UPDATE indexing_stats SET value = value + 1, updated_at = datetime('now') WHERE key = 'embedded_chunks';
END;

CREATE TRIGGER stats_embedding_delete AFTER DELETE ON chunk_embeddings BEGIN
    UPDATE indexing_stats SET value = MAX(0, value - 1), updated_at = datetime('now') WHERE key = 'embedded_chunks';
END;

UPDATE indexing_stats SET value = (SELECT COUNT(*) FROM document_index), updated_at = datetime('now')
WHERE key = 'total_documents';
UPDATE indexing_stats SET value = (SELECT COUNT(*) FROM chunks), updated_at = datetime('now')
WHERE key = 'total_chunks';

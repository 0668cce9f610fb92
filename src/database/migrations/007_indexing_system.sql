-- The indexing system: embedding models, text chunks with their embeddings, the background
-- queue, the counters shown by the page and a full-text index over the chunks.
CREATE TABLE embedding_models (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    provider TEXT NOT NULL,
    dimensions INTEGER NOT NULL,
    is_default INTEGER DEFAULT 0,
    is_available INTEGER DEFAULT 1,
    created_at TEXT DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO embedding_models (name, provider, dimensions, is_default)
VALUES ('nomic-embed-text', 'ollama', 768, 1),
       ('mxbai-embed-large', 'ollama', 1024, 0);

CREATE TABLE chunks (
    id INTEGER PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    chunk_index INTEGER NOT NULL,
    content TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    token_count INTEGER,
    start_offset INTEGER,
    end_offset INTEGER,
    section_path TEXT,
    chunk_type TEXT DEFAULT 'text',
    created_at TEXT DEFAULT (datetime('now')),
    UNIQUE (document_id, chunk_index)
);
CREATE INDEX idx_chunks_document ON chunks(document_id);
CREATE INDEX idx_chunks_hash ON chunks(content_hash);

CREATE TABLE chunk_embeddings (
    chunk_id INTEGER NOT NULL REFERENCES chunks(id) ON DELETE CASCADE,
    model_id INTEGER NOT NULL REFERENCES embedding_models(id),
    vec_table TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    PRIMARY KEY (chunk_id, model_id)
);
CREATE INDEX idx_chunk_embeddings_model ON chunk_embeddings(model_id);

CREATE TABLE indexing_queue (
    id INTEGER PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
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
CREATE INDEX idx_queue_status_priority ON indexing_queue(status, priority DESC, created_at);
CREATE INDEX idx_queue_document ON indexing_queue(document_id);
CREATE UNIQUE INDEX idx_queue_unique_pending ON indexing_queue(document_id, operation) WHERE status = 'pending';

CREATE TABLE indexing_stats (
    key TEXT PRIMARY KEY,
    value INTEGER DEFAULT 0,
    updated_at TEXT DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO indexing_stats (key, value)
VALUES ('total_documents', 0),
       ('chunked_documents', 0),
       ('embedded_documents', 0),
       ('total_chunks', 0),
       ('embedded_chunks', 0);

CREATE TRIGGER stats_doc_insert AFTER INSERT ON documents WHEN new.deleted_at IS NULL BEGIN
    UPDATE indexing_stats SET value = value + 1, updated_at = datetime('now') WHERE key = 'total_documents';
END;

CREATE TRIGGER stats_doc_delete AFTER DELETE ON documents BEGIN
    UPDATE indexing_stats SET value = MAX(0, value - 1), updated_at = datetime('now') WHERE key = 'total_documents';
END;

CREATE TRIGGER stats_doc_soft_delete AFTER UPDATE OF deleted_at ON documents
WHEN old.deleted_at IS NULL AND new.deleted_at IS NOT NULL BEGIN
    UPDATE indexing_stats SET value = MAX(0, value - 1), updated_at = datetime('now') WHERE key = 'total_documents';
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

CREATE VIRTUAL TABLE chunks_fts USING fts5(
    content, section_path,
    content='chunks', content_rowid='id', tokenize='porter unicode61'
);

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

UPDATE indexing_stats
SET value = (SELECT COUNT(*) FROM documents WHERE deleted_at IS NULL), updated_at = datetime('now')
WHERE key = 'total_documents';

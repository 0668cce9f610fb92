-- Documents gain a file on disk, a full-text index, free-text tags, embedding chunks and the
-- synchronisation state of their files.
ALTER TABLE documents ADD COLUMN file_path TEXT;
ALTER TABLE documents ADD COLUMN file_hash TEXT;
ALTER TABLE documents ADD COLUMN last_synced_at TEXT;
ALTER TABLE documents ADD COLUMN category TEXT;
ALTER TABLE documents ADD COLUMN status TEXT DEFAULT 'active';
ALTER TABLE documents ADD COLUMN source TEXT DEFAULT 'create';

CREATE INDEX idx_documents_file_path ON documents(file_path);
CREATE INDEX idx_documents_category ON documents(category);
CREATE INDEX idx_documents_status ON documents(status);

-- The tags column is indexed as empty text: documents have no tags column of their own.
CREATE VIRTUAL TABLE documents_fts USING fts5(
    title, content, tags, category,
    content='documents', content_rowid='rowid', tokenize='porter unicode61'
);

INSERT INTO documents_fts (rowid, title, content, tags, category)
SELECT rowid, title, content, '', category FROM documents;

CREATE TRIGGER documents_fts_insert AFTER INSERT ON documents BEGIN
    INSERT INTO documents_fts (rowid, title, content, tags, category)
    VALUES (new.rowid, new.title, new.content, '', new.category);
END;

CREATE TRIGGER documents_fts_update AFTER UPDATE ON documents BEGIN
    INSERT INTO documents_fts (documents_fts, rowid, title, content, tags, category)
    VALUES ('delete', old.rowid, old.title, old.content, '', old.category);
    INSERT INTO documents_fts (rowid, title, content, tags, category)
    VALUES (new.rowid, new.title, new.content, '', new.category);
END;

CREATE TRIGGER documents_fts_delete AFTER DELETE ON documents BEGIN
    INSERT INTO documents_fts (documents_fts, rowid, title, content, tags, category)
    VALUES ('delete', old.rowid, old.title, old.content, '', old.category);
END;

CREATE TABLE document_tags_new (
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    confidence REAL DEFAULT 1.0,
    source TEXT DEFAULT 'manual',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (document_id, tag)
);
CREATE INDEX idx_document_tags_tag ON document_tags_new(tag);

CREATE TABLE embedding_chunks (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    block_id TEXT REFERENCES blocks(id) ON DELETE CASCADE,
    chunk_index INTEGER NOT NULL DEFAULT 0,
    content TEXT NOT NULL,
    token_count INTEGER,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_embedding_chunks_document ON embedding_chunks(document_id);
CREATE INDEX idx_embedding_chunks_block ON embedding_chunks(block_id);

CREATE TABLE file_sync_status (
    file_path TEXT PRIMARY KEY,
    document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    file_hash TEXT NOT NULL,
    file_modified_at TEXT NOT NULL,
    last_synced_at TEXT NOT NULL DEFAULT (datetime('now')),
    sync_status TEXT DEFAULT 'synced',
    conflict_data TEXT
);
CREATE INDEX idx_file_sync_document ON file_sync_status(document_id);
CREATE INDEX idx_file_sync_status ON file_sync_status(sync_status);

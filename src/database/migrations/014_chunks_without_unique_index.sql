-- Two chunks of one document may share a position: the uniqueness of (document_id, chunk_index)
-- goes, and chunks are found by document and content hash.
DROP TRIGGER chunks_fts_insert;
DROP TRIGGER chunks_fts_delete;
DROP TRIGGER chunks_fts_update;
DROP TRIGGER stats_chunk_insert;
DROP TRIGGER stats_chunk_delete;

CREATE TABLE chunks_v2 (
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
    file_path TEXT
);

INSERT INTO chunks_v2 (
    id, document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset,
    section_path, chunk_type, created_at, file_path)
SELECT
    id, document_id, chunk_index, content, content_hash, token_count, start_offset, end_offset,
    section_path, chunk_type, created_at, file_path
FROM chunks;

DROP TABLE chunks;
ALTER TABLE chunks_v2 RENAME TO chunks;

CREATE INDEX idx_chunks_document ON chunks(document_id);
CREATE INDEX idx_chunks_hash ON chunks(content_hash);
CREATE INDEX idx_chunks_doc_hash ON chunks(document_id, content_hash);
CREATE INDEX idx_chunks_file_path ON chunks(file_path);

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

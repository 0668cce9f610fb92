-- Embeddings no longer point at blocks; the blocks and their embedding chunks go.
CREATE TABLE embeddings_new (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    section_id TEXT NOT NULL,
    embedding TEXT NOT NULL,
    model TEXT NOT NULL DEFAULT 'text-embedding-3-small',
    dimensions INTEGER NOT NULL DEFAULT 1536,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO embeddings_new (id, document_id, section_id, embedding, model, dimensions, created_at)
SELECT id, document_id, section_id, embedding, model, dimensions, created_at FROM embeddings;

DROP TABLE embeddings;
ALTER TABLE embeddings_new RENAME TO embeddings;

CREATE INDEX idx_embeddings_document ON embeddings(document_id);
CREATE INDEX idx_embeddings_section ON embeddings(section_id);
CREATE UNIQUE INDEX idx_embeddings_section_unique ON embeddings(section_id);

DROP TABLE embedding_chunks;
DROP TABLE blocks;

-- Embeddings of sections, kept as JSON arrays of numbers.
CREATE TABLE embeddings (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    section_id TEXT NOT NULL REFERENCES sections(id) ON DELETE CASCADE,
    embedding TEXT NOT NULL,
    model TEXT NOT NULL DEFAULT 'unknown',
    dimensions INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_embeddings_document ON embeddings(document_id);
CREATE INDEX idx_embeddings_section ON embeddings(section_id);
CREATE UNIQUE INDEX idx_embeddings_section_unique ON embeddings(section_id);

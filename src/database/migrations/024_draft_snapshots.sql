-- The editor buffer of each unsaved (virtual://) tab, so that the tab survives a restart.
CREATE TABLE draft_snapshots (
    virtual_path TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    frontmatter TEXT NOT NULL,
    extension TEXT NOT NULL,
    target_folder TEXT NOT NULL,
    document_id TEXT,
    content TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    closed_at TEXT
);
CREATE INDEX idx_draft_snapshots_closed_at ON draft_snapshots(closed_at);

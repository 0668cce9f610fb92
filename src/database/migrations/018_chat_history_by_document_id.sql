-- Chat history is keyed by document id from now on; the history kept by file path is discarded.
-- The page clears its old local marker storage once and then sets the flag seeded here to 'true'.
DROP TRIGGER chat_fts_insert;
DROP TRIGGER chat_fts_update;
DROP TRIGGER chat_fts_delete;
DROP TABLE chat_messages_fts;
DROP TABLE chat_messages;

CREATE TABLE chat_messages (
    id TEXT PRIMARY KEY,
    document_id TEXT NOT NULL,
    file_path TEXT,
    role TEXT NOT NULL DEFAULT 'assistant',
    content TEXT NOT NULL DEFAULT '',
    message_type TEXT NOT NULL DEFAULT 'user',
    source TEXT,
    status TEXT,
    is_active INTEGER DEFAULT 0,
    input_context TEXT,
    tool_calls TEXT,
    result_data TEXT,
    thinking TEXT,
    annotation_count INTEGER DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_chat_messages_document_id ON chat_messages(document_id);
CREATE INDEX idx_chat_messages_document_created ON chat_messages(document_id, created_at);
CREATE INDEX idx_chat_messages_type ON chat_messages(message_type);
CREATE INDEX idx_chat_messages_file_path ON chat_messages(file_path);

CREATE VIRTUAL TABLE chat_messages_fts USING fts5(
    content,
    content='chat_messages', content_rowid='rowid', tokenize='porter unicode61'
);

CREATE TRIGGER chat_fts_insert AFTER INSERT ON chat_messages BEGIN
    INSERT INTO chat_messages_fts (rowid, content) VALUES (new.rowid, new.content);
END;

CREATE TRIGGER chat_fts_update AFTER UPDATE OF content ON chat_messages BEGIN
    INSERT INTO chat_messages_fts (chat_messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);
    INSERT INTO chat_messages_fts (rowid, content) VALUES (new.rowid, new.content);
END;

CREATE TRIGGER chat_fts_delete AFTER DELETE ON chat_messages BEGIN
    INSERT INTO chat_messages_fts (chat_messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);
END;

INSERT OR IGNORE INTO settings (key, value) VALUES ('migration_doc_identity_v1_markers_cleared', 'false');

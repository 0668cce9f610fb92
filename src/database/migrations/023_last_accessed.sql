-- When the AI last used a document; garbage collection evicts index rows nobody used for long.
ALTER TABLE document_index ADD COLUMN last_accessed TEXT;

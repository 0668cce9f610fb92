ALTER TABLE chat_messages ADD COLUMN attachments TEXT;

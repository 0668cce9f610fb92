ALTER TABLE chat_messages ADD COLUMN thinking TEXT;

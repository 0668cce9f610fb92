ALTER TABLE draft_snapshots ADD COLUMN import_id TEXT;

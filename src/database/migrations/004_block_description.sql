ALTER TABLE blocks ADD COLUMN description TEXT;

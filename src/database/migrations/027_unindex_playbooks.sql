-- Playbook files are not indexed: their chunks go, and their embeddings with them by cascade. A
-- file named only ".playbook.md" is not a playbook. LIKE compares ASCII letters case-insensitively.
DELETE FROM chunks
WHERE document_id IN (
    SELECT id FROM document_index
    WHERE file_path LIKE '%.playbook.md' AND file_path NOT LIKE '%/.playbook.md'
);

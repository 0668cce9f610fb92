-- Embeddings move to the local llama.cpp engine: every old embedding and the 768-long vector
-- table go, and the two local models replace all others (ids 1 and 2; bge-m3 is the default, so
-- the vector table set up after the migrations becomes vec_chunks_1024). Queue jobs that name a
-- removed model go with it: a job may not point at a model that no longer exists. The embedding
-- counters are set to what is left, none.
DELETE FROM chunk_embeddings;
DROP TABLE IF EXISTS vec_chunks_768;
DELETE FROM indexing_queue WHERE model_id IS NOT NULL;
DELETE FROM embedding_models;

INSERT INTO embedding_models (id, name, provider, dimensions, is_default, is_available)
VALUES (1, 'bge-m3', 'llamacpp', 1024, 1, 1),
       (2, 'nomic-embed-text-v1.5', 'llamacpp', 768, 0, 1);

UPDATE indexing_stats SET value = 0, updated_at = datetime('now')
WHERE key IN ('embedded_chunks', 'embedded_documents');

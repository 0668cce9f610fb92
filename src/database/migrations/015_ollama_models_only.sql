-- Only models run by the local Ollama engine stay. Their embeddings and the queue jobs that name
-- them go with the other models; a queue job may not point at a model that no longer exists.
DELETE FROM chunk_embeddings
WHERE model_id IN (SELECT id FROM embedding_models WHERE provider <> 'ollama');
DELETE FROM indexing_queue
WHERE model_id IN (SELECT id FROM embedding_models WHERE provider <> 'ollama');
DELETE FROM embedding_models WHERE provider <> 'ollama';

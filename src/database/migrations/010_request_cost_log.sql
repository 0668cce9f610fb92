-- One row per model request with its token counts and estimated cost.
CREATE TABLE request_cost_log (
    id INTEGER PRIMARY KEY,
    document_id TEXT,
    provider TEXT NOT NULL,
    model TEXT NOT NULL,
    input_tokens INTEGER NOT NULL DEFAULT 0,
    output_tokens INTEGER NOT NULL DEFAULT 0,
    cached_tokens INTEGER DEFAULT 0,
    estimated_cost_usd REAL,
    compression_ratio REAL,
    cache_hit_ratio REAL,
    zone_a_tokens INTEGER DEFAULT 0,
    zone_b_tokens INTEGER DEFAULT 0,
    zone_c_tokens INTEGER DEFAULT 0,
    zone_d_tokens INTEGER DEFAULT 0,
    messages_total INTEGER DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_cost_log_document ON request_cost_log(document_id);
CREATE INDEX idx_cost_log_created ON request_cost_log(created_at);
CREATE INDEX idx_cost_log_provider ON request_cost_log(provider, model);

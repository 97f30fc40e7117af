CREATE INDEX IF NOT EXISTS eventlog_by_time ON eventlog (eventWhen);

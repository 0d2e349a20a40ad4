// The page parses in a Web Worker, where Node's Buffer does not exist: neither does it here.
delete (globalThis as { Buffer?: unknown }).Buffer;

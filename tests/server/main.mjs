#!/usr/bin/env node
// Starts the test server and prints {"port":N,"controlPort":M} as one line on standard output.
// Options: --host H (127.0.0.1), --port N (0 = pick), --control-port N (0 = pick; always on
// loopback), --no-control (no control port: controlPort null), --seed, --log, --exit-with-stdin
import { startTestServer } from './server.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const server = await startTestServer({
  host: opt('--host', '127.0.0.1'),
  port: Number(opt('--port', '0')),
  controlPort: args.includes('--no-control') ? null : Number(opt('--control-port', '0')),
  seed: args.includes('--seed'),
  log: args.includes('--log'),
});
process.stdout.write(`${JSON.stringify({ port: server.port, controlPort: server.controlPort ?? null })}\n`);
const stop = async () => {
  await server.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
// --exit-with-stdin: ends when standard input closes (a parent that dies takes it along).
if (args.includes('--exit-with-stdin')) {
  process.stdin.on('end', stop);
  process.stdin.resume();
}

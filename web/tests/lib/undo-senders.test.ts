// An undo or redo command goes out only through the write path, whose check is its precondition,
// and a view's press only through the one way every place takes:
// the web sources name those commands only where the layer declares them, and the one module that
// sends them does so through the write path's door. A page, toast or key that sent one itself
// would skip the check.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

import { sourcesUnder as sources } from '../support/sources';

import { UNDO_COMMANDS } from '../../lib/api/undo-precondition';
import { isWriteCommand } from '../../lib/api/write';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SCANNED = ['app', 'components', 'lib'];

// Where the commands are declared (their types, access, answers, how a lost one is settled, the
// check's own list and the views that read again after them), and the one module that sends them.
const DECLARED = ['lib/api/commands.ts', 'lib/api/command-access.ts', 'lib/api/answers.ts', 'lib/api/write-rules.ts', 'lib/api/undo-precondition.ts', 'lib/writes/read-again.ts'];
const SENDER = 'lib/api/audit.ts';

const names = new RegExp(`(['"\`])(${UNDO_COMMANDS.join('|')})\\1`, 'g');
const rawSend = new RegExp(`(sendServerCommand|sendCommand|invoke|request)\\s*(<[^>]*>)?\\(\\s*(['"\`])(${UNDO_COMMANDS.join('|')})\\3`);

// A view's press goes out through the one way every place takes (it names what the view shows, and
// its place is one of the list the tests are made from); the keys through theirs.
const VIEW_SEND = /\b(undo|redo)(Action|Batch)\s*\(/;
const KEY_SEND = /\b(undo|redo)LastAction\s*\(/;
const KEYS = 'lib/activity/last-action.ts';

function problems(file: string, source: string): string[] {
  const out: string[] = [];
  if (!file.startsWith('lib/api/') && file !== 'lib/server-api.ts') {
    if (VIEW_SEND.test(source) && !/runShownUndo\(\{/.test(source)) out.push(`${file} sends a view's undo or redo outside the places' one way`);
    if (KEY_SEND.test(source) && file !== KEYS) out.push(`${file} sends the keys' undo or redo outside their one way`);
  }
  if (rawSend.test(source)) out.push(`${file} sends an undo or redo command around the write path`);
  else if ([...source.matchAll(names)].length > 0 && !DECLARED.includes(file) && file !== SENDER) out.push(`${file} names an undo or redo command`);
  if (file === SENDER && (/from\s+['"]\.\/transport['"]/.test(source) || !/from\s+['"]\.\/send['"]/.test(source))) out.push(`${file} sends without the write path`);
  return out;
}


describe('undo and redo commands go out only through the write path', () => {
  it.each([
    ['a toast sending its own undo', 'components/a.tsx', "await sendServerCommand('undo_batch', { batchId });", 1],
    ['a typed send of a redo', 'lib/a.ts', 'return sendServerCommand<Outcome>("redo_action", p);', 1],
    ['a page naming the command to send it some other way', 'components/a.tsx', 'const c = "undo_last_action";', 1],
    ['a toast calling the façade on its own', 'components/a.tsx', 'await undoBatch(batchId, shown);', 1],
    ['a place pressing through the one way', 'components/a.tsx', 'await runShownUndo({ place: "batch row", send: (s) => undoBatch(batchId, s) });', 0],
    ['a page undoing the last action itself', 'components/a.tsx', 'await undoLastAction(null);', 1],
  ])('%s', (_name, file, source, count) => {
    expect(problems(file, source)).toHaveLength(count);
  });

  it('holds for every module', () => {
    expect(SCANNED.flatMap(sources).flatMap((f) => problems(f, readFileSync(join(WEB, f), 'utf8')))).toEqual([]);
  });

  it.each(UNDO_COMMANDS)('%s is a write, so its send goes through the write path', (command) => {
    expect(isWriteCommand(command)).toBe(true);
  });
});

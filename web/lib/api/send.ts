// The typed way to send a server command: params and result follow the command map, and the
// answer is checked against its shape before anyone reads it.
import type { z } from 'zod';

import { AppLogger } from '../logger';
import { ANSWERS } from './answers';
import { QUICK_CHECKS } from './schemas/quick-checks';
import type { CommandName, Commands } from './commands';
import { UnexpectedAnswerError } from './errors';
import { type Params, sendServerCommand } from './transport';
import { sendAgainWith } from './window-writes';
import { announceDone, isWriteCommand, runWrite, type WriteOptions } from './write';

function where(path: readonly PropertyKey[]): string {
  if (path.length === 0) return 'the answer';
  return path.map((p) => (typeof p === 'number' ? `[${p}]` : `.${String(p)}`)).join('').replace(/^\./, '');
}

function describe(error: z.ZodError): string[] {
  return error.issues.slice(0, 3).map((issue) => `${where(issue.path)}: ${issue.message}`);
}

// The answer is handed on as it came (the check's own copy is dropped).
export function checkAnswer<K extends CommandName>(command: K, answer: unknown): Commands[K]['result'] {
  const schema = ANSWERS[command];
  // Long lists pass a plain check first; only what it turns down is parsed for the error's text.
  if (QUICK_CHECKS[command]?.(answer) === true) return answer as Commands[K]['result'];
  if (schema !== undefined) {
    const checked = schema.safeParse(answer);
    if (!checked.success) {
      const error = new UnexpectedAnswerError(command, describe(checked.error));
      AppLogger.error(`[WS] ${error.message}`);
      throw error;
    }
  }
  return answer as Commands[K]['result'];
}

// A command that writes goes through the write path (one at a time, unknown when unanswered),
// which looks for a refusal inside a successful frame before the answer's shape is checked here:
// a refusal does not have that shape.
export async function send<K extends CommandName>(command: K, params: Commands[K]['params'], options?: WriteOptions): Promise<Commands[K]['result']> {
  const sendNow = () => sendServerCommand(command, params as unknown as Params);
  return checkAnswer(command, await (isWriteCommand(command) ? runWrite(command, params, sendNow, options) : sendNow()));
}

// A save of the other window, sent again from this one at the user's word, goes the one way too.
sendAgainWith(async (command, params) => {
  const result = await send(command, params as never);
  announceDone(command, params, result);
  return result;
});

// AppLogger: every page line goes to the native log through "log_message"; when that call
// fails the line goes to the console instead.
import { BRIDGE_WORD, invoke } from './bridge';

type Level = 'info' | 'warn' | 'error' | 'debug';

function isErrorLike(v: unknown): v is Error {
  return v instanceof Error || (typeof v === 'object' && v !== null && typeof (v as Error).message === 'string' && typeof (v as Error).stack === 'string' && typeof (v as Error).name === 'string');
}

function renderError(e: Error): string {
  const stack = typeof e.stack === 'string' ? e.stack : '';
  if (!stack) return e.message;
  // WebKit's stack holds only the frames; keep the message in front of them.
  if (e.message && !stack.includes(e.message)) return `${String(e)}\n${stack}`;
  return stack;
}

export function renderValue(v: unknown): string {
  if (isErrorLike(v)) return renderError(v);
  if (v === null || typeof v === 'object') {
    try {
      return JSON.stringify(v);
    } catch {
      return String(v);
    }
  }
  return String(v);
}

export function lineText(message: unknown, extras: unknown[]): unknown {
  if (extras.length === 0) return message;
  return [String(message), ...extras.map(renderValue)].join(' ');
}

function write(level: Level, message: unknown, extras: unknown[]): void {
  const line = lineText(message, extras);
  const fallback = () => {
    console[level](`[${BRIDGE_WORD} invoke failed] ${typeof line === 'string' ? line : renderValue(line)}`);
  };
  try {
    invoke('log_message', { level, message: line }).catch(fallback);
  } catch {
    fallback();
  }
}

export const AppLogger = {
  info: (message: unknown, ...extras: unknown[]) => write('info', message, extras),
  warn: (message: unknown, ...extras: unknown[]) => write('warn', message, extras),
  error: (message: unknown, ...extras: unknown[]) => write('error', message, extras),
  debug: (message: unknown, ...extras: unknown[]) => write('debug', message, extras),
};

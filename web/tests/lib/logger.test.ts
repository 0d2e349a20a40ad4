import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { AppLogger } from '../../lib/logger';
import { type FakeBridge, installBridge, tick } from './helpers';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installBridge();
});

afterEach(() => {
  vi.restoreAllMocks();
});

const cyclic: Record<string, unknown> = {};
cyclic.self = cyclic;

// An error as WebKit gives it: a stack of frames without the message.
const webkitError = Object.assign(new Error('disk full'), { stack: 'save@velk://localhost/app.js:1:2' });

describe('AppLogger', () => {
  it.each([
    ['only a message, unchanged', ['plain'], 'plain'],
    ['a plain object as compact JSON', ['x', { a: 1, b: [2] }], 'x {"a":1,"b":[2]}'],
    ['null, undefined, numbers and booleans', ['v', null, undefined, 3.5, true], 'v null undefined 3.5 true'],
    ['a cyclic object by its default text', ['c', cyclic], 'c [object Object]'],
    ['a WebKit error with its message kept', ['e', webkitError], 'e Error: disk full\nsave@velk://localhost/app.js:1:2'],
    ['an error without a stack by its message', ['e', Object.assign(new Error('m'), { stack: undefined })], 'e m'],
  ])('renders %s', async (_name, args, line) => {
    AppLogger.info(...(args as [unknown, ...unknown[]]));
    await tick();
    expect(bridge.calls).toEqual([{ cmd: 'log_message', args: { level: 'info', message: line } }]);
  });

  it('a V8 stack already holds the message and is sent as it is', async () => {
    const err = new Error('boom');
    AppLogger.error('failed:', err);
    await tick();
    expect(bridge.logLines('error')).toEqual([`failed: ${err.stack}`]);
  });

  it.each(['info', 'warn', 'error', 'debug'] as const)('%s goes to log_message with its level and never waits', async (level) => {
    AppLogger[level]('m');
    expect(bridge.calls).toEqual([{ cmd: 'log_message', args: { level, message: 'm' } }]);
  });

  it.each(['info', 'warn', 'error', 'debug'] as const)('a failed native call writes the console at %s behind the tag', async (level) => {
    bridge.answers.set('log_message', () => {
      throw 'invalid args';
    });
    const spy = vi.spyOn(console, level).mockImplementation(() => {});
    AppLogger[level]('lost line', { n: 1 });
    await tick();
    expect(spy).toHaveBeenCalledWith('[Native invoke failed] lost line {"n":1}');
  });

  it('without a bridge the line goes to the console', async () => {
    delete (window as unknown as { __VELK__?: unknown }).__VELK__;
    const spy = vi.spyOn(console, 'warn').mockImplementation(() => {});
    AppLogger.warn('no bridge');
    await tick();
    expect(spy).toHaveBeenCalledWith('[Native invoke failed] no bridge');
  });
});

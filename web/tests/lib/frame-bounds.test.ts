// The pass that counts a frame's values and nesting before it is parsed: what it counts, what it
// leaves out (names, text inside strings), where it refuses, and the top-level id it reads.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';

import { MAX_FRAME_DEPTH, MAX_FRAME_VALUES, TOO_DEEP, TOO_MANY_VALUES, frameRefusal, scanFrame, scannedId } from '../../lib/ws/frame-bounds';

// An array of `n` empty objects: n + 1 values.
const wide = (n: number) => `[${Array(n).fill('{}').join(',')}]`;
const nested = (levels: number) => `${'['.repeat(levels)}${']'.repeat(levels)}`;

describe('values and nesting of a frame', () => {
  it.each([
    { name: 'a scalar', text: '7', values: 1, depth: 0 },
    { name: 'names are not values', text: '{"a":1,"b":[true,null,false]}', values: 6, depth: 2 },
    { name: 'numbers of every form', text: '[-1.5e+3, 0, 12E-2,1]', values: 5, depth: 1 },
    { name: 'brackets, braces, commas and colons inside strings', text: '["[{,:}]", "}}]]", "a,b"]', values: 4, depth: 1 },
    { name: 'escaped quotes and backslashes inside strings', text: '["a\\"],[", "\\\\", "\\\\\\"{"]', values: 4, depth: 1 },
    { name: 'a string value followed by blanks and a comma', text: '{"a" : "b:" , "c":"d"}', values: 3, depth: 1 },
    { name: 'blanks of every kind', text: ' \t\n{\r\n "a" :\t[ 1 ,\n2 ] }\n', values: 4, depth: 2 },
    { name: 'an empty string', text: '[""]', values: 2, depth: 1 },
    { name: 'deep and closed again', text: '[[[]],[[[]]]]', values: 6, depth: 4 },
    { name: 'an unterminated string ends the pass', text: '["abc', values: 2, depth: 1 },
  ])('$name', ({ text, values, depth }) => {
    expect(scanFrame(text)).toMatchObject({ values, depth });
  });
});

// The counts of a built value, to hold the pass to: every value once, names not at all.
function built(v: unknown): { values: number; depth: number } {
  if (v === null || typeof v !== 'object') return { values: 1, depth: 0 };
  const inner = (Array.isArray(v) ? v : Object.values(v)).map(built);
  return { values: 1 + inner.reduce((n, c) => n + c.values, 0), depth: 1 + Math.max(0, ...inner.map((c) => c.depth)) };
}

it('counts what JSON.parse builds, however the text is spaced and its strings escaped', () => {
  fc.assert(
    fc.property(fc.jsonValue({ maxDepth: 6 }), fc.constantFrom(undefined, 1, '\t', ' \r\n'), (value, space) => {
      const text = JSON.stringify(value, null, space);
      expect(scanFrame(text)).toMatchObject(built(JSON.parse(text)));
    }),
    { seed: 82, numRuns: 300 },
  );
});

// A list of `n` records of three values each, 41 characters a record.
const records = (n: number) => `[${Array(n).fill('{"amount":1234.56,"party":"Gulf Trading"}').join(',')}]`;

describe('the bounds', () => {
  it.each([
    { name: 'wide at the bound', text: wide(MAX_FRAME_VALUES - 1), push: null, reply: null },
    { name: 'wide one past the bound', text: wide(MAX_FRAME_VALUES), push: TOO_MANY_VALUES, reply: TOO_MANY_VALUES },
    { name: 'wide push one past the bound', text: `{"event":"DATA_CHANGED","data":${wide(MAX_FRAME_VALUES - 2)}}`, push: TOO_MANY_VALUES, reply: TOO_MANY_VALUES },
    { name: 'a long string is one value', text: `["${'{},'.repeat(MAX_FRAME_VALUES)}"]`, push: null, reply: null },
    { name: 'names do not count toward the bound', text: `{${Array.from({ length: MAX_FRAME_VALUES - 1 }, (_, i) => `"k${i}":0`).join(',')}}`, push: null, reply: null },
    { name: 'records past the bound: a reply of them is read, a push refused', text: records(70_000), push: TOO_MANY_VALUES, reply: null },
    { name: 'past the bound under 12 characters a value', text: `[${Array(70_000).fill('{"amount":1234.56,"party":"Gulf"}').join(',')}]`, push: TOO_MANY_VALUES, reply: TOO_MANY_VALUES },
    { name: 'nested to the limit', text: nested(MAX_FRAME_DEPTH), push: null, reply: null },
    { name: 'nested one past the limit', text: nested(MAX_FRAME_DEPTH + 1), push: TOO_DEEP, reply: TOO_DEEP },
    { name: 'brackets in a string do not nest', text: `${'['.repeat(MAX_FRAME_DEPTH - 1)}["[[[[{{{{"]${']'.repeat(MAX_FRAME_DEPTH - 1)}`, push: null, reply: null },
    { name: 'deep and wide: deep is told', text: `[${nested(MAX_FRAME_DEPTH + 1)},${wide(MAX_FRAME_VALUES)}]`, push: TOO_DEEP, reply: TOO_DEEP },
  ])('$name', ({ text, push, reply }) => {
    const scan = scanFrame(text);
    expect([frameRefusal(scan, text.length), frameRefusal(scan, text.length, true)]).toEqual([push, reply]);
  });

  it('the texts are those of the native half', () => {
    expect(TOO_MANY_VALUES).toBe('has more than 200000 elements');
    expect(TOO_DEEP).toBe('nested deeper than 128 levels');
  });
});

describe('the top-level id', () => {
  it.each([
    { name: 'a reply', text: '{"id":"r-1","status":"success","result":[1,2]}', id: 'r-1' },
    { name: 'after the data', text: '{"status":"success","result":[{"id":"inner"}],"id" : "r-2"}', id: 'r-2' },
    { name: 'escapes in it are read', text: '{"id":"a\\"b\\u0041"}', id: 'a"bA' },
    { name: 'a nested id is not the frame\'s', text: '{"result":{"id":"inner"}}', id: null },
    { name: 'a repeated id names no request', text: '{"id":"a","id":"b"}', id: null },
    { name: 'a number is no id', text: '{"id":5}', id: null },
    { name: 'an object is no id', text: '{"id":{"id":"x"}}', id: null },
    { name: 'an id text in an array names nothing', text: '["id",":","x"]', id: null },
    { name: 'a push has none', text: '{"event":"DATA_CHANGED","data":{"id":"rec"}}', id: null },
    { name: 'cut short inside the id', text: '{"id":"abc', id: null },
  ])('$name', ({ text, id }) => {
    expect(scannedId(text, scanFrame(text))).toBe(id);
  });
});

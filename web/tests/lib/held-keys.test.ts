// Keys typed between the press that opens a row and its box taking the focus: held from the press,
// handed to the box in order once it has the focus, as typing would have put them there.
import { afterEach, describe, expect, it } from 'vitest';

import { handKeys, holdKeys } from '../../lib/records/held-keys';

const press = (key: string) => document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })) ?? document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));

afterEach(() => {
  handKeys(null);
  document.body.innerHTML = '';
});

// The box as the row draws it: its text selected on focus, its own keys seen on it.
function box(value: string) {
  const input = document.createElement('input');
  input.value = value;
  const seen: string[] = [];
  input.addEventListener('keydown', (e) => seen.push(e.key));
  input.addEventListener('focus', () => input.select());
  document.body.append(input);
  return { input, seen };
}

const CASES: { case: string; start: string; keys: string[]; value: string; seen: string[] }[] = [
  { case: 'digits then Enter, over the selected stored amount', start: '1250', keys: ['2', '5', '0', '0', 'Enter'], value: '2500', seen: ['2', '5', '0', '0', 'Enter'] },
  { case: 'a correction with Backspace', start: '', keys: ['2', '5', '1', 'Backspace', '0', '0'], value: '2500', seen: ['2', '5', '1', 'Backspace', '0', '0'] },
  { case: 'Escape goes to the box as a key', start: 'abc', keys: ['Escape'], value: 'abc', seen: ['Escape'] },
];

describe('keys typed while a row opens', () => {
  it.each(CASES)('$case', ({ start, keys, value, seen }) => {
    const { input, seen: got } = box(start);
    holdKeys();
    for (const key of keys) press(key);
    // Nothing reached the page before the box took the focus.
    expect(got).toEqual([]);
    input.focus();
    handKeys(input);
    expect(input.value).toBe(value);
    expect(got).toEqual(seen);
  });

  it('keys pressed with Control or typed once the box has them are not held', () => {
    const { input, seen } = box('');
    holdKeys();
    press('Control');
    input.focus();
    handKeys(input);
    press('7');
    expect(seen).toEqual(['7']);
  });
});

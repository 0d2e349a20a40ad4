// Keys typed between the press that opens a row and its box taking the focus: held from the press,
// handed to the box in order once it has the focus, as typing would have put them there.
import { afterEach, describe, expect, it } from 'vitest';

import { handKeys, holdKeys, noteKeys } from '../../lib/records/held-keys';

// A key by its name; 'Control+a' with Control held.
const press = (name: string) => {
  const ctrlKey = name.startsWith('Control+');
  const key = ctrlKey ? name.slice('Control+'.length) : name;
  return (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true }));
};

afterEach(async () => {
  await handKeys(null);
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
  { case: 'Control+A after Enter selects what the box holds, and the correction replaces it', start: '', keys: ['2', '5', 'Enter', 'Control+a', '2', '6'], value: '26', seen: ['2', '5', 'Enter', 'a', '2', '6'] },
  { case: 'Escape goes to the box as a key', start: 'abc', keys: ['Escape'], value: 'abc', seen: ['Escape'] },
];

describe('keys typed while a row opens', () => {
  it.each(CASES)('$case', async ({ start, keys, value, seen }) => {
    const { input, seen: got } = box(start);
    holdKeys();
    for (const key of keys) press(key);
    // Nothing reached the page before the box took the focus.
    expect(got).toEqual([]);
    input.focus();
    await handKeys(input);
    expect(input.value).toBe(value);
    expect(got).toEqual(seen);
  });

  it('a Tab the row lets through moves on, and the keys after it go into the next box', async () => {
    const { input: first, seen } = box('1462');
    const { input: next } = box('PV 1');
    holdKeys();
    for (const key of ['2', '5', 'Tab', '9']) press(key);
    first.focus();
    await handKeys(first, () => next.focus());
    expect([first.value, next.value, document.activeElement === next]).toEqual(['25', '9', true]);
    expect(seen).toEqual(['2', '5', 'Tab']);
  });

  it('what a key handed starts is under way before the next is told, and keys typed meanwhile come after the held ones', async () => {
    const { input } = box('1462');
    let sent = false;
    const escapeSaw: boolean[] = [];
    // Enter starts a save that goes out a few promises later, as the row's does.
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') void Promise.resolve().then(() => Promise.resolve()).then(() => (sent = true));
      if (e.key === 'Escape') escapeSaw.push(sent);
    });
    holdKeys();
    for (const key of ['2', '5', 'Enter', 'Escape']) press(key);
    input.focus();
    const handed = handKeys(input);
    press('9');
    await handed;
    expect(escapeSaw).toEqual([true]);
    expect(input.value).toBe('259');
  });

  it('keys pressed with Control or typed once the box has them are not held', async () => {
    const { input, seen } = box('');
    holdKeys();
    press('Control');
    input.focus();
    await handKeys(input);
    press('7');
    expect(seen).toEqual(['7']);
  });
});

// The engine may hand the page a key typed after the press before the press itself, or before its
// click: it lands on the page, where nothing takes it. Those it stamped at or after the press are
// the row's; those typed before the press are not.
describe('keys that overtake the press that opens a row', () => {
  const later = () => new Promise((r) => setTimeout(r, 5));

  it.each([
    { case: 'typed after the press, landed before it', before: [] as string[], early: ['2', '5'], afterClick: ['0', '0', 'Enter'], value: '2500', seen: ['2', '5', '0', '0', 'Enter'] },
    { case: 'every key and Enter landed before the press', before: [], early: ['2', '5', '0', '0', 'Enter'], afterClick: [], value: '2500', seen: ['2', '5', '0', '0', 'Enter'] },
    { case: 'typed before the press: not the row\'s', before: ['7', '7'], early: ['2'], afterClick: ['5'], value: '25', seen: ['2', '5'] },
  ])('$case', async ({ before, early, afterClick, value, seen }) => {
    noteKeys();
    const { input, seen: got } = box('1462');
    for (const key of before) press(key);
    await later();
    // The keys typed after the press come first, then the press and its click open the row.
    const stamp = new Event('pointerdown');
    await later();
    for (const key of early) press(key);
    window.dispatchEvent(stamp);
    holdKeys();
    for (const key of afterClick) press(key);
    expect(got).toEqual([]);
    input.focus();
    await handKeys(input);
    expect(input.value).toBe(value);
    expect(got).toEqual(seen);
  });
});

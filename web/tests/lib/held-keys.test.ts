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

// Keys typed after a press on another record that reach the page before it land in the open row's
// box: those stamped at or after the press are taken back out of it for the row the press opens,
// and the open row's Enter, Tab and Escape wait until no such press can still come.
describe("keys that overtake a press on another row into the open row's box", () => {
  const later = (ms = 5) => new Promise((r) => setTimeout(r, ms));
  const SETTLED = 400;

  // The open row B with its box, a listed row C, and the box C's row draws once open.
  function rows() {
    document.body.innerHTML = `<table><tbody>
      <tr data-slot="inline-row" data-row-id="b"><td><input id="b" value="4200"></td></tr>
      <tr data-row-id="c"><td id="c-cell">1250</td></tr></tbody></table><input id="c">`;
    const b = document.getElementById('b') as HTMLInputElement;
    const c = document.getElementById('c') as HTMLInputElement;
    const seen = { b: [] as string[], c: [] as string[] };
    b.addEventListener('keydown', (e) => seen.b.push(e.key));
    b.addEventListener('focus', () => b.setSelectionRange(4, 4));
    c.addEventListener('keydown', (e) => seen.c.push(e.key));
    return { b, c, seen };
  }

  // A key as the browser types it: into the box unless something took it.
  const type = (key: string) => {
    const box = document.activeElement as HTMLInputElement;
    if (box.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })) && key.length === 1) {
      box.value += key;
      box.dispatchEvent(new Event('input', { bubbles: true }));
    }
  };

  it.each([
    { case: 'typed after the press, landed in the open box: the new row\'s', before: [] as string[], after: ['4', '3'], b: '4200', c: '43', seenB: [] as string[], seenC: ['4', '3'] },
    { case: 'typed before the press: they stay in the open box', before: ['5'], after: ['4', '3'], b: '42005', c: '43', seenB: [] as string[], seenC: ['4', '3'] },
    { case: 'Tab typed after the press acts in the new row, not the old', before: [], after: ['4', '3', '0', '0', 'Tab'], b: '4200', c: '4300', seenB: [], seenC: ['4', '3', '0', '0', 'Tab'] },
    { case: 'Enter typed after the press acts in the new row, not the old', before: [], after: ['4', '3', 'Enter'], b: '4200', c: '43', seenB: [], seenC: ['4', '3', 'Enter'] },
    { case: 'Enter typed before the press acts in the old row as the press comes', before: ['Enter'], after: ['4', '3'], b: '4200', c: '43', seenB: ['Enter'], seenC: ['4', '3'] },
  ])('$case', async ({ before, after, b: bValue, c: cValue, seenB, seenC }) => {
    noteKeys();
    const { b, c, seen } = rows();
    b.focus();
    // The pointer moves to C, then presses there.
    document.getElementById('c-cell')!.dispatchEvent(new PointerEvent('pointermove', { bubbles: true }));
    await later();
    for (const key of before) type(key);
    await later();
    const press = new PointerEvent('pointerdown', { bubbles: true });
    await later();
    for (const key of after) type(key);
    document.getElementById('c-cell')!.dispatchEvent(press);
    expect(b.value).toBe(bValue);
    // Text reaches the open box as it lands; what it acts on is what counts.
    const acted = () => seen.b.filter((k) => k.length > 1);
    expect(acted()).toEqual(seenB);
    holdKeys();
    c.focus();
    await handKeys(c);
    expect([b.value, c.value]).toEqual([bValue, cValue]);
    expect([acted(), seen.c]).toEqual([seenB, seenC]);
    await later(SETTLED);
  });

  it('keys the open row was handed as it opened, stamped after a press on another row, are taken back too', async () => {
    noteKeys();
    const { b, c } = rows();
    holdKeys();
    const press = new PointerEvent('pointerdown', { bubbles: true });
    await later();
    for (const key of ['4', '3']) type(key);
    b.focus();
    await handKeys(b);
    expect(b.value).toBe('420043');
    document.getElementById('c-cell')!.dispatchEvent(press);
    holdKeys();
    c.focus();
    await handKeys(c);
    expect([b.value, c.value]).toEqual(['4200', '43']);
    await later(SETTLED);
  });

  it('the pointer moved, no press: Enter acts in the open box once settled, and a correction typed behind it follows it there', async () => {
    noteKeys();
    const { b, seen } = rows();
    b.focus();
    document.getElementById('c-cell')!.dispatchEvent(new PointerEvent('pointermove', { bubbles: true }));
    await later();
    for (const key of ['Enter', '1']) type(key);
    expect(seen.b).toEqual([]);
    await later(1600);
    expect(seen.b).toEqual(['Enter', '1']);
    expect(b.value).toBe('42001');
  });

  it('the pointer still since the row opened: Enter acts in the open box at once', async () => {
    noteKeys();
    const { b, seen } = rows();
    b.focus();
    window.dispatchEvent(new PointerEvent('pointerdown'));
    for (const key of ['1', 'Enter']) type(key);
    expect(seen.b).toEqual(['1', 'Enter']);
  });
});

// Key combinations as text: held modifiers in a fixed order, then the physical key's code.

export type Modifier = "Ctrl" | "Alt" | "Shift" | "Meta";

export const MODIFIERS: readonly Modifier[] = ["Ctrl", "Alt", "Shift", "Meta"];

const MODIFIER_CODES = new Set([
  "ControlLeft",
  "ControlRight",
  "AltLeft",
  "AltRight",
  "ShiftLeft",
  "ShiftRight",
  "MetaLeft",
  "MetaRight",
  "CapsLock",
]);

export function isModifierCode(code: string): boolean {
  return MODIFIER_CODES.has(code);
}

type KeyLike = Pick<KeyboardEvent, "code" | "ctrlKey" | "altKey" | "shiftKey" | "metaKey">;

export function comboFromEvent(event: KeyLike): string | null {
  const code = event.code;
  if (!code || isModifierCode(code)) return null;
  const held: Modifier[] = [];
  if (event.ctrlKey) held.push("Ctrl");
  if (event.altKey) held.push("Alt");
  if (event.shiftKey) held.push("Shift");
  if (event.metaKey) held.push("Meta");
  return [...held, code].join("+");
}

export function parseCombo(text: string): { modifiers: Modifier[]; code: string } {
  const parts = text.split("+");
  const code = parts.pop() ?? "";
  const modifiers = parts.filter((p): p is Modifier => (MODIFIERS as readonly string[]).includes(p));
  return { modifiers, code };
}

const KEY_LABELS: Record<string, string> = {
  Slash: "/",
  Comma: ",",
  Period: ".",
  Semicolon: ";",
  Quote: "'",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Backquote: "`",
  Minus: "-",
  Equal: "=",
  Space: "Space",
  Enter: "Enter",
  Escape: "Esc",
  Tab: "Tab",
  Backspace: "Backspace",
  Delete: "Del",
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
};

export function keyLabel(code: string): string {
  if (code in KEY_LABELS) return KEY_LABELS[code];
  if (code.startsWith("Key")) return code.slice(3);
  if (code.startsWith("Digit")) return code.slice(5);
  if (code.startsWith("Numpad")) return `Num${code.slice(6)}`;
  return code;
}

export function formatCombo(text: string): string {
  if (!text) return "";
  const { modifiers, code } = parseCombo(text);
  return [...modifiers, keyLabel(code)].join(" + ");
}

export function isReservedUndoRedo(modifiers: readonly string[], code: string): boolean {
  return (code === "KeyZ" || code === "KeyY") && (modifiers.includes("Ctrl") || modifiers.includes("Meta"));
}

// The text of one request frame. A parameter may come already written as JSON text (a statement
// of many thousand lines, a file's bytes as numbers): it is put in as it is, so the page never
// writes a large value on its own thread.

/** A value already written as compact JSON; T is the value it stands for. */
export class JsonText<T = unknown> {
  declare private readonly stands: T;
  constructor(readonly text: string) {}
}

/** A value, or the same value already written as JSON text. */
export type MaybeJsonText<T> = T | JsonText<T>;

const written = (v: unknown): string | undefined => (v instanceof JsonText ? v.text : JSON.stringify(v));

// Compact JSON with the keys in order, as JSON.stringify writes it: members that are undefined
// (or functions) are left out.
export function frameText(id: string, command: string, params: Record<string, unknown>): string {
  const members: string[] = [];
  for (const [key, value] of Object.entries(params)) {
    const text = written(value);
    if (text !== undefined) members.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{"id":${JSON.stringify(id)},"command":${JSON.stringify(command)},"params":{${members.join(",")}}}`;
}

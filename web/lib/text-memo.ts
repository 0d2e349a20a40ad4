/**
 * A function of a text, read once per distinct text: lists repeat the same few hundred dates many
 * thousand times. The memo starts over when it grows past `limit`, so it never grows unbounded.
 */
export function memoByText<T>(read: (text: string) => T, limit = 50_000): (text: string) => T {
  const memo = new Map<string, T>();
  return (text) => {
    if (memo.has(text)) return memo.get(text) as T;
    const value = read(text);
    if (memo.size >= limit) memo.clear();
    memo.set(text, value);
    return value;
  };
}

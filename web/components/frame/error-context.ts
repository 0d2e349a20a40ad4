// "<prefix><name> (digest: <digest>)" for the page and application error views.
export function errorViewContext(prefix: string, error: Error & { digest?: string }): string {
  const digest = error.digest ? ` (digest: ${error.digest})` : "";
  return `${prefix}${error.name}${digest}`;
}

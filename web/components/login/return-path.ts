// The returnUrl query value, followed only when it stays inside the app: one leading "/",
// no scheme or host, nothing a browser would read as another origin.
export function safeReturnPath(raw: string | null | undefined, origin = "http://velk.invalid"): string {
  if (!raw) return "/";
  if (!raw.startsWith("/") || raw.startsWith("//") || raw.startsWith("/\\")) return "/";
  if (/[\u0000-\u001f\u007f\\]/.test(raw)) return "/";
  try {
    if (new URL(raw, origin).origin !== new URL(origin).origin) return "/";
  } catch {
    return "/";
  }
  return raw;
}

export function returnPathFromLocation(search: string): string {
  return safeReturnPath(new URLSearchParams(search).get("returnUrl"));
}

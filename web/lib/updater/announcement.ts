// What an update announcement must be before the prompt acts on it, and how versions compare.

export interface UpdateFile {
  name: string;
  size: number;
  sha256: string;
}

export interface UpdateAnnouncement {
  platform: string;
  version: string;
  file: UpdateFile;
}

export const MAX_INSTALLER_NAME_BYTES = 128;

const VERSION = /^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/;

/** True when `candidate` is a later version than `current`; a release beats its own pre-releases. */
export function isNewerVersion(candidate: string, current: string): boolean {
  const a = VERSION.exec(String(candidate).trim());
  const b = VERSION.exec(String(current).trim());
  if (!a || !b) return false;
  for (let i = 1; i <= 3; i++) {
    const x = Number(a[i]);
    const y = Number(b[i]);
    if (x !== y) return x > y;
  }
  return a[4] === undefined && b[4] !== undefined;
}

const filled = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;

/** The native side's installer name rule: a plain name of at most 128 bytes. */
export function isSafeInstallerName(name: string): boolean {
  return (
    new TextEncoder().encode(name).length <= MAX_INSTALLER_NAME_BYTES &&
    !name.includes("/") &&
    !name.includes("\\") &&
    !name.includes("..") &&
    !name.startsWith(".") &&
    !CONTROL.test(name)
  );
}

export function isValidAnnouncement(value: unknown): value is UpdateAnnouncement {
  if (typeof value !== "object" || value === null) return false;
  const a = value as Record<string, unknown>;
  if (!filled(a.platform) || !filled(a.version)) return false;
  const file = a.file as Record<string, unknown> | null | undefined;
  if (typeof file !== "object" || file === null) return false;
  return (
    filled(file.name) &&
    typeof file.size === "number" &&
    Number.isFinite(file.size) &&
    file.size >= 0 &&
    filled(file.sha256) &&
    isSafeInstallerName(file.name)
  );
}

export const isMacDmg = (name: string | undefined): boolean => !!name && name.toLowerCase().endsWith(".dmg");

/** The installer's address on the server; the name is one percent-encoded path segment. */
export function downloadAddress(httpBase: string, fileName: string): string {
  return `${httpBase.replace(/\/$/, "")}/downloads/${encodeURIComponent(fileName)}`;
}

/** A silent install only trusts an announcement that came over TLS or a download that uses it. */
export function isSecureChannel(wsUrl: string | null, downloadUrl: string): boolean {
  return (wsUrl ?? "").toLowerCase().startsWith("wss://") || downloadUrl.startsWith("https://");
}

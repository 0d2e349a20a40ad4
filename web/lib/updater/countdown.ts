// The idle restart's clock: 15 idle minutes, then a 60-second count; a postponement moves it.

export const IDLE_BEFORE_COUNT_MS = 900_000;
export const COUNT_SECONDS = 60;
export const POSTPONE_MS = 600_000;
export const TICK_MS = 1_000;

export interface CountdownClock {
  now: number;
  lastActivity: number;
  postponedUntil: number | null;
}

/** Whether the count runs and the seconds left (never below 0). */
export function countdown({ now, lastActivity, postponedUntil }: CountdownClock): {
  counting: boolean;
  remaining: number;
} {
  const start = postponedUntil ?? lastActivity + IDLE_BEFORE_COUNT_MS;
  const counting = now >= start;
  const elapsed = Math.floor((now - start) / 1000);
  return { counting, remaining: counting ? Math.max(0, COUNT_SECONDS - elapsed) : COUNT_SECONDS };
}

export function formatMinutesSeconds(seconds: number): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`;
}

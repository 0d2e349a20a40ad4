// The backup's cron schedule (minute hour day-of-month month day-of-week, in the server's zone)
// and the next time it runs.
const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const DAYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];
const FIELDS = [
  { lo: 0, hi: 59 },
  { lo: 0, hi: 23 },
  { lo: 1, hi: 31 },
  { lo: 1, hi: 12, names: MONTHS, base: 1 },
  { lo: 0, hi: 7, names: DAYS, base: 0 },
];

// The values one field allows, or null when it cannot be read.
function values(text, { lo, hi, names, base }) {
  const number = (t) => {
    const named = names?.indexOf(t.toLowerCase()) ?? -1;
    if (named >= 0) return named + base;
    return /^\d+$/.test(t) ? Number(t) : Number.NaN;
  };
  const out = new Set();
  for (const part of text.split(',')) {
    const m = /^(\*|[a-z0-9]+(?:-[a-z0-9]+)?)(?:\/(\d+))?$/i.exec(part);
    if (!m) return null;
    const step = m[2] === undefined ? 1 : Number(m[2]);
    let from = lo;
    let to = hi;
    if (m[1] !== '*') {
      // "a-b", or "a" alone: itself, or with a step, from a to the end.
      const [a, b] = m[1].split('-');
      from = number(a);
      to = b !== undefined ? number(b) : m[2] !== undefined ? hi : from;
    }
    if (!(step >= 1) || !(from >= lo && to <= hi && from <= to)) return null;
    for (let v = from; v <= to; v += step) out.add(v);
  }
  return out;
}

/** The five fields' allowed values, or null when the text is no cron expression. */
export function parseSchedule(text) {
  if (typeof text !== 'string') return null;
  const parts = text.trim().split(/\s+/);
  if (parts.length !== 5) return null;
  const sets = parts.map((p, i) => values(p, FIELDS[i]));
  if (sets.some((s) => s === null)) return null;
  const [minutes, hours, monthDays, months, weekDays] = sets;
  if (weekDays.has(7)) weekDays.add(0);
  // As cron has it: with both day fields restricted, a day matching either runs.
  const anyDom = parts[2] === '*';
  const anyDow = parts[4] === '*';
  const dayMatches = (d) => {
    const dom = monthDays.has(d.getDate());
    const dow = weekDays.has(d.getDay());
    if (anyDom || anyDow) return dom && dow;
    return dom || dow;
  };
  return { minutes, hours, months, dayMatches };
}

/** The first minute after `from` that the schedule names, in local time, or null. */
export function nextRun(schedule, from = new Date()) {
  const s = parseSchedule(schedule);
  if (!s) return null;
  const t = new Date(from);
  t.setSeconds(0, 0);
  t.setMinutes(t.getMinutes() + 1);
  // A few years hold every day a valid schedule can name (29 February included).
  const limit = new Date(t);
  limit.setFullYear(limit.getFullYear() + 5);
  while (t < limit) {
    if (!s.months.has(t.getMonth() + 1) || !s.dayMatches(t)) {
      t.setDate(t.getDate() + 1);
      t.setHours(0, 0, 0, 0);
    } else if (!s.hours.has(t.getHours())) {
      t.setHours(t.getHours() + 1, 0, 0, 0);
    } else if (!s.minutes.has(t.getMinutes())) {
      t.setMinutes(t.getMinutes() + 1, 0, 0);
    } else {
      return t;
    }
  }
  return null;
}

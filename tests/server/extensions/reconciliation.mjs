// Bank reconciliation: links between statement lines and records, the server's proposals
// (cheque numbers and corroborated transfers), confirmation with undo by batch, and deleting a
// statement file with the unlinking of its matched records.
import crypto from 'node:crypto';

import { CommandError } from '../errors.mjs';
import { fieldDiff } from '../records/audit.mjs';
import { KINDS, kindOf } from '../records/kinds.mjs';
import { isAdmin } from '../records/rights.mjs';
import { isFlagSet } from './tally.mjs';

const DAY_MS = 86_400_000;
const MATCH_TYPES = new Set(['AUTO_CHEQUE', 'AUTO_TRANSFER', 'MANUAL']);
// The field a confirmed match writes on the record: the day the bank cleared it.
const MATCH_FIELD = { BANK_PAYMENT: 'realizedDate', BANK_RECEIPT: 'realizationDate' };

const cents = (n) => (typeof n === 'number' && Number.isFinite(n) ? Math.round(n * 100) : null);
const day = (text) => (typeof text === 'string' && text.length >= 10 ? text.slice(0, 10) : null);
const dayDiff = (a, b) => (a && b ? Math.round(Math.abs(Date.parse(`${a}T00:00:00Z`) - Date.parse(`${b}T00:00:00Z`)) / DAY_MS) : 0);
const strip = (v) => {
  const t = v === null || v === undefined ? '' : String(v).trim();
  return t === '' ? '' : /^0+$/.test(t) ? '0' : t.replace(/^0+/, '');
};
const isDebit = (l) => String(l.txnType).toLowerCase() === 'debit';
const lineAmount = (l) => (isDebit(l) ? l.debit : l.credit);
const recordDate = (kind, r) => day(kind === 'BANK_PAYMENT' ? r.chequeDate || r.pvDate : kind === 'BANK_RECEIPT' ? r.chequeDate || r.depDate : r.date);
const recordParty = (kind, r) => (kind === 'BANK_PAYMENT' ? r.favoredTo : kind === 'BANK_RECEIPT' ? r.party || r.favouredTo : r.description) || null;
const bankRefOf = (l) => /REF[:\s]*([A-Z0-9]+)/i.exec(l.description)?.[1] ?? null;

export default function installReconciliation(server) {
  const st = server.statements;
  const store = server.recordStore;
  const audit = server.recordAudit;
  if (!st || !store || !audit) throw new Error('statements and records must be installed first');
  const links = new Map(); // statement id -> link
  st.links = links;

  const linkedKeys = () => new Set([...links.values()].map((l) => `${l.entityType}:${l.entityId}`));
  const pushLink = (ctx, action, detail) => server.push('DATA_CHANGED', { type: 'ReconciliationLink', action, ...detail, client_id: ctx.params.client_id ?? null });
  const publicLink = ({ userId, matchFields, ...rest }) => structuredClone(rest);

  const proposal = (line, kind, r, matchType, reason) => ({
    statementId: line.id,
    entityType: kind,
    entityId: r ? String(r.id) : '',
    matchType,
    amountDiff: r ? (cents(lineAmount(line)) - cents(r.amount)) / 100 : 0,
    dateDiffDays: r ? dayDiff(day(line.valueDate), recordDate(kind, r)) : 0,
    bankRef: bankRefOf(line),
    entryAmount: r?.amount ?? null,
    entryChequeNo: r?.chequeNo || null,
    entryDate: r ? recordDate(kind, r) : null,
    entryRef: r?.ref || null,
    entrySlNo: r ? String(r.slNo ?? '') || null : null,
    entryParty: r ? recordParty(kind, r) : null,
    reason,
  });

  // One pass over the records builds the indexes; each line then looks up its candidates.
  const preview = (year) => {
    const taken = linkedKeys();
    const open = (kind) => store.list(KINDS[kind]).filter((r) => !taken.has(`${kind}:${r.id}`) && !isFlagSet(r.bankReconciled) && r.status !== 'CANCELLED');
    const byCheque = new Map();
    for (const r of open('BANK_PAYMENT')) {
      const k = strip(r.chequeNo);
      if (k) byCheque.set(k, [...(byCheque.get(k) ?? []), r]);
    }
    const byAmount = new Map();
    for (const kind of ['BANK_RECEIPT', 'BANK_DEPOSIT']) {
      for (const r of open(kind)) {
        const c = cents(r.amount);
        if (c !== null) byAmount.set(c, [...(byAmount.get(c) ?? []), { kind, r }]);
      }
    }
    const out = { auto: [], conflicts: [], pending: [], ignorable: [] };
    for (const line of st.linesOf(year)) {
      if (links.has(line.id)) continue;
      const desc = line.description.toUpperCase();
      if (/BANK CHARGE|COMMISSION|VAT ON/.test(desc)) {
        out.ignorable.push({ statementId: line.id, ignoreCategory: 'BANK_CHARGE' });
        continue;
      }
      if (/CASH DEP/.test(desc)) {
        out.ignorable.push({ statementId: line.id, ignoreCategory: 'CASH_DEPOSIT' });
        continue;
      }
      const vday = day(line.valueDate);
      if (isDebit(line) && strip(line.chequeNo)) {
        const found = byCheque.get(strip(line.chequeNo)) ?? [];
        if (found.length === 1 && cents(found[0].amount) === cents(line.debit)) out.auto.push(proposal(line, 'BANK_PAYMENT', found[0], 'AUTO_CHEQUE', 'Cheque number and amount agree.'));
        else if (found.length === 1) out.conflicts.push(proposal(line, 'BANK_PAYMENT', found[0], 'CONFLICT', 'Cheque number agrees but the amount differs.'));
        else if (found.length > 1) out.conflicts.push(proposal(line, 'BANK_PAYMENT', null, 'CONFLICT', `${found.length} payments carry cheque ${line.chequeNo}.`));
        else out.pending.push({ statementId: line.id });
        continue;
      }
      if (!isDebit(line)) {
        const near = (byAmount.get(cents(line.credit)) ?? []).filter(({ kind, r }) => dayDiff(vday, recordDate(kind, r)) <= 3);
        const named = near.filter(({ kind, r }) => {
          const party = String(recordParty(kind, r) ?? '').toUpperCase().split(/\s+/)[0];
          return party.length > 2 && desc.includes(party);
        });
        if (named.length === 1) out.auto.push(proposal(line, named[0].kind, named[0].r, 'AUTO_TRANSFER', 'Amount, date and party agree.'));
        else if (near.length === 1) out.conflicts.push(proposal(line, near[0].kind, near[0].r, 'CONFLICT', 'Amount and date agree but nothing names the party.'));
        else if (near.length > 1) out.conflicts.push(proposal(line, near[0].kind, null, 'CONFLICT', `${near.length} entries have this amount within 3 days.`));
        else out.pending.push({ statementId: line.id });
        continue;
      }
      out.pending.push({ statementId: line.id });
    }
    return out;
  };

  // Links the matches as one batch: every match is checked before anything is written.
  const confirm = (ctx, matches, { seeded = false } = {}) => {
    const batchId = audit.newBatchId();
    if (!Array.isArray(matches) || matches.length === 0) throw new CommandError('matches must be a non-empty list', 400);
    const taken = linkedKeys();
    const seenLines = new Set();
    // Records named by an earlier match of this request, by key: the match's number.
    const named = new Map();
    const checked = matches.map((m, i) => {
      const bad = (what) => new CommandError(`Match ${i + 1}: ${what}`, 409);
      if (!m || typeof m !== 'object') throw new CommandError(`Match ${i + 1}: not a match`, 400);
      const line = st.findLine(m.statementId);
      if (!line) throw new CommandError(`Match ${i + 1}: statement line not found`, 404);
      if (links.has(line.id) || seenLines.has(line.id)) throw bad('the statement line is already linked');
      const k = kindOf(m.entityType);
      const rec = store.get(k, m.entityId);
      if (!rec) throw new CommandError(`Match ${i + 1}: record not found`, 404);
      const key = `${k.kind}:${rec.id}`;
      if (named.has(key)) throw bad(`the entry is also named by match ${named.get(key)}; an entry is reconciled to one statement line`);
      if (taken.has(key)) throw bad('the entry is already reconciled to another statement line');
      if (isFlagSet(rec.bankReconciled)) throw bad('the entry is already marked reconciled');
      if (!MATCH_TYPES.has(m.matchType)) throw new CommandError(`Match ${i + 1}: unknown match type`, 400);
      seenLines.add(line.id);
      named.set(key, i + 1);
      return { line, k, rec, matchType: m.matchType };
    });
    const confirmed = checked.map(({ line, k, rec, matchType }) => {
      const field = MATCH_FIELD[k.kind];
      const matchFields = {};
      // The demonstration's links stand as if made long ago: no fields written, nothing in the log.
      if (field && !seeded) {
        const value = day(line.valueDate);
        const { old, rec: after } = store.patch(k, rec.id, { [field]: value });
        audit.record(ctx.conn.user, k, 'UPDATE', after, { diff: fieldDiff(old, after), batchId });
        audit.announce(ctx, k, 'update', { data: after, id: after.id });
        matchFields[field] = value;
      }
      const link = {
        id: crypto.randomUUID(),
        statementId: line.id,
        entityType: k.kind,
        entityId: String(rec.id),
        matchType,
        amountDiff: (cents(lineAmount(line)) - cents(rec.amount)) / 100,
        dateDiffDays: dayDiff(day(line.valueDate), recordDate(k.kind, rec)),
        bankRef: bankRefOf(line),
        batchId,
        createdBy: ctx.conn.user?.name ?? null,
        createdAt: new Date().toISOString(),
        userId: ctx.conn.user?.id ?? null,
        matchFields,
      };
      links.set(line.id, link);
      pushLink(ctx, 'create', { data: publicLink(link) });
      return publicLink(link);
    });
    return { confirmed, batchId };
  };

  // Which match fields still hold what the match wrote (reverted on unlink) and which were edited since.
  const unlinkView = (link) => {
    const k = KINDS[link.entityType];
    const rec = store.get(k, link.entityId) ?? {};
    const revertFields = [];
    const keptFields = [];
    for (const [f, v] of Object.entries(link.matchFields)) (rec[f] === v ? revertFields : keptFields).push(f);
    return { entityType: link.entityType, entityId: link.entityId, slNo: rec.slNo === undefined ? null : String(rec.slNo), party: recordParty(link.entityType, rec), amount: cents(rec.amount) === null ? null : rec.amount, entryDate: recordDate(link.entityType, rec), revertFields, keptFields };
  };
  const unlink = (ctx, link, batchId) => {
    const view = unlinkView(link);
    const k = KINDS[link.entityType];
    if (view.revertFields.length > 0 && store.get(k, link.entityId)) {
      const before = Object.fromEntries(view.revertFields.map((f) => [f, null]));
      const { old, rec } = store.patch(k, link.entityId, before);
      audit.record(ctx.conn.user, k, 'UPDATE', rec, { diff: fieldDiff(old, rec), batchId });
      audit.announce(ctx, k, 'update', { data: rec, id: rec.id });
    }
    links.delete(link.statementId);
    pushLink(ctx, 'delete', { statementId: link.statementId, id: link.id });
    return view;
  };

  const cmd = (name, fn) => server.registerCommand(name, fn);
  cmd('get_bank_statements', ({ params }) => st.linesOf(params.year).map((l) => ({ statement: structuredClone(l), link: links.has(l.id) ? publicLink(links.get(l.id)) : null })));
  cmd('preview_reconciliation', ({ params }) => preview(params.year ?? null));
  cmd('confirm_reconciliation', (ctx) => confirm(ctx, ctx.params.matches));
  cmd('get_reco_entry', ({ params }) => {
    const rec = store.get(kindOf(params.entityType), params.entityId);
    if (!rec) throw new CommandError('Record not found', 404);
    return structuredClone(rec);
  });

  // Undo of a batch takes back its links and, through the audit log, the fields they wrote.
  const baseUndo = server.commands.get('undo_batch');
  server.registerCommand('undo_batch', (ctx) => {
    const batchLinks = [...links.values()].filter((l) => l.batchId === ctx.params.batchId);
    if (batchLinks.length === 0) return baseUndo.handler(ctx);
    if (!isAdmin(ctx.conn.user) && batchLinks.some((l) => l.userId !== ctx.conn.user?.id)) throw new CommandError("Only an administrator can undo another user's change", 403);
    const fields = baseUndo.handler(ctx);
    if (fields?.success === false && fields.message !== 'Nothing to undo') return fields;
    for (const l of batchLinks) {
      links.delete(l.statementId);
      pushLink(ctx, 'delete', { statementId: l.statementId, id: l.id });
    }
    return { success: true, undone: batchLinks.length };
  }, { access: baseUndo.access });

  const importLines = (id) => st.allLines().filter((l) => l.importBatchId === id);
  const assertImport = (id) => {
    if (typeof id !== 'string' || !id) throw new CommandError('importBatchId is required', 400);
    if (!st.imports.has(id) && importLines(id).length === 0) throw new CommandError('Statement import not found', 404);
  };
  cmd('preview_delete_statement_import', ({ params }) => {
    assertImport(params.importBatchId);
    const lines = importLines(params.importBatchId);
    return { lines: lines.length, unlinks: lines.filter((l) => links.has(l.id)).map((l) => unlinkView(links.get(l.id))) };
  });
  cmd('delete_statement_import', (ctx) => {
    const id = ctx.params.importBatchId;
    assertImport(id);
    const lines = importLines(id);
    const linked = lines.filter((l) => links.has(l.id));
    if (linked.length > 0 && ctx.params.force !== true) throw new CommandError(`${linked.length} lines of this file are reconciled; preview the unlinks and delete with force`, 409);
    const batchId = audit.newBatchId();
    const unlinked = linked.map((l) => unlink(ctx, links.get(l.id), batchId)).map(({ entityType, entityId, keptFields }) => ({ entityType, entityId, keptFields }));
    for (const l of lines) st.years.get(l.year)?.delete(l.id);
    st.imports.delete(id);
    server.push('DATA_CHANGED', { type: 'BankStatement', action: 'importDeleted', importBatchId: id, deletedIds: lines.map((l) => l.id), client_id: ctx.params.client_id ?? null });
    return { deleted: lines.length, unlinked };
  });

  // Auto add: records made from lines nobody recorded yet. A line already linked is listed apart;
  // a record with the line's cheque number, or its day and amount, is reported, not made twice.
  const ignored = new Set(); // statement ids the user kept out
  st.autoAddIgnored = ignored;
  const BUCKET_KIND = { BP_: 'BANK_PAYMENT', BR_: 'BANK_RECEIPT', BD_: 'BANK_DEPOSIT' };
  const kindOfBucket = (b) => BUCKET_KIND[String(b).slice(0, 3)] ?? null;
  const bucketOf = (kind, line) => {
    const desc = line.description.toUpperCase();
    if (/BANK CHARGE|COMMISSION|VAT ON/.test(desc)) return { bucket: 'IGNORE_CHARGE', reason: 'Bank charge — booked with the charges, not as an entry.' };
    if (/CASH DEP/.test(desc)) return { bucket: 'IGNORE_CASH_DEPOSIT', reason: 'Cash deposit — recorded as a daily deposit.' };
    const p = kind === 'BANK_PAYMENT' ? 'BP_' : 'BR_';
    if (strip(line.chequeNo)) return { bucket: `${p}CHEQUE`, reason: `Cheque ${line.chequeNo}` };
    if (/TRANSFER|TT |IPP|FTS/.test(desc)) return { bucket: `${p}TT`, reason: 'Transfer' };
    if (kind === 'BANK_RECEIPT' && /CASH/.test(desc)) return { bucket: 'BR_CASH', reason: 'Cash' };
    return { bucket: 'MANUAL', reason: 'Not recognised — review before adding.' };
  };
  // A record counts for one line only: k identical lines against j records not yet linked to a
  // line are j that exist and k - j to add.
  const freeRecords = (kind) => {
    const taken = linkedKeys();
    return store.list(KINDS[kind]).filter((r) => !taken.has(`${kind}:${r.id}`));
  };
  const matches = (line) => {
    const c = strip(line.chequeNo);
    const d = day(line.valueDate);
    const amt = cents(lineAmount(line));
    return (kind, r) => (c && strip(r.chequeNo) === c) || (cents(r.amount) === amt && recordDate(kind, r) === d);
  };
  const sameLine = (l) => `${strip(l.chequeNo)}|${day(l.valueDate)}|${cents(lineAmount(l))}`;
  const entryNames = (recs) => recs.map((r) => `#${r.slNo ?? r.id}`).join(', ');
  // The preview's word on lines that may be recorded already, by their identical lines.
  const hintsFor = (kind, lines) => {
    const free = freeRecords(kind);
    const groups = new Map();
    for (const l of lines) {
      const key = sameLine(l);
      const group = groups.get(key);
      if (group) group.push(l);
      else groups.set(key, [l]);
    }
    const hints = new Map();
    for (const group of groups.values()) {
      const test = matches(group[0]);
      const found = free.filter((r) => test(kind, r));
      if (found.length === 0) continue;
      const k = group.length;
      const text = k === 1
        ? `Possible existing entry ${entryNames(found.slice(0, 1))} — match it in Bank Reconciliation`
        : `Adding all ${k} identical lines adds ${Math.max(0, k - found.length)}: ${found.length} existing ${found.length === 1 ? 'entry' : 'entries'} (${entryNames(found)})`;
      for (const l of group) hints.set(l.id, text);
    }
    return hints;
  };
  const partyOf = (line) => line.description.replace(/^(CHQ PAID|TRANSFER (FROM|TO)|TT (FROM|TO))\s+/i, '').replace(/\s+REF\b.*$/i, '').trim() || null;
  const linesFor = (kind, year) => st.linesOf(year).filter((l) => (kind === 'BANK_PAYMENT') === isDebit(l));

  cmd('preview_auto_add', ({ params }) => {
    const k = kindOf(params.entityType);
    if (k.kind === 'BANK_DEPOSIT') throw new CommandError('Auto add makes bank payments or bank receipts', 400);
    const out = { add: [], ignored: [], skipped: [] };
    const lines = linesFor(k.kind, params.year);
    const hints = hintsFor(k.kind, lines.filter((l) => !links.has(l.id)));
    for (const line of lines) {
      const link = links.get(line.id);
      if (link) {
        const rec = store.get(KINDS[link.entityType], link.entityId);
        out.skipped.push({ statementId: line.id, valueDate: line.valueDate, chequeNo: line.chequeNo, description: line.description, favouredTo: rec ? recordParty(link.entityType, rec) : null, amount: lineAmount(line) ?? 0, linkEntrySlNo: rec?.slNo === undefined ? null : String(rec.slNo), linkEntityType: link.entityType, linkEntityId: link.entityId, linkMatchType: link.matchType });
        continue;
      }
      const { bucket, reason } = bucketOf(k.kind, line);
      const entry = {
        statementId: line.id,
        bucket,
        valueDate: line.valueDate,
        chequeNo: line.chequeNo,
        bank: k.kind === 'BANK_RECEIPT' && line.chequeNo ? 'CBD' : null,
        description: line.description,
        amount: lineAmount(line) ?? 0,
        favouredTo: partyOf(line),
        ref: null,
        bankRef: bankRefOf(line),
        paymentType: bucket.endsWith('_CHEQUE') ? 'CHEQUE' : bucket.endsWith('_TT') ? 'TT' : bucket.endsWith('_CASH') ? 'CASH' : null,
        matchHint: hints.get(line.id) ?? null,
        reason,
        addable: !bucket.startsWith('IGNORE_') && bucket !== 'MANUAL',
      };
      (entry.addable && !ignored.has(line.id) ? out.add : out.ignored).push(entry);
    }
    return out;
  });

  cmd('confirm_auto_add', (ctx) => {
    const { adds, ignoredStatementIds = [], unignoredStatementIds = [] } = ctx.params;
    if (!Array.isArray(adds) || adds.length === 0) throw new CommandError('adds must be a non-empty list', 400);
    if (!Array.isArray(ignoredStatementIds) || !Array.isArray(unignoredStatementIds)) throw new CommandError('ignored ids must be lists', 400);
    const seen = new Set();
    const checked = adds.map((a, i) => {
      const bad = (what, code = 400) => new CommandError(`Line ${i + 1}: ${what}`, code);
      const line = a && st.findLine(a.statementId);
      if (!line) throw bad('statement line not found', 404);
      if (links.has(line.id)) throw bad('the statement line is already matched', 409);
      if (seen.has(line.id)) throw bad('the statement line is listed twice');
      seen.add(line.id);
      const kind = kindOfBucket(a.bucket);
      if (!kind || kind === 'BANK_DEPOSIT' || (kind === 'BANK_PAYMENT') !== isDebit(line)) throw bad(`bucket ${a.bucket} cannot be added from this line`);
      for (const f of ['favouredTo', 'ref', 'bankRef']) if (a[f] !== null && a[f] !== undefined && typeof a[f] !== 'string') throw bad(`${f} must be text or null`);
      return { a, line, k: KINDS[kind] };
    });
    const batchId = audit.newBatchId();
    const added = [];
    let matched = 0;
    // Each stored record stands for one line of the request; the records made here for none.
    const free = { BANK_PAYMENT: freeRecords('BANK_PAYMENT'), BANK_RECEIPT: freeRecords('BANK_RECEIPT') };
    for (const { a, line, k } of checked) {
      const test = matches(line);
      const at = free[k.kind].findIndex((r) => test(k.kind, r));
      if (at >= 0) {
        free[k.kind].splice(at, 1);
        matched++;
        continue;
      }
      const d = day(line.valueDate);
      const cheque = a.bucket.endsWith('_CHEQUE');
      const common = { year: Number(d.slice(0, 4)), paymentType: cheque ? 'CHEQUE' : a.bucket.endsWith('_CASH') ? 'CASH' : 'TT', chequeNo: cheque ? line.chequeNo : '', chequeDate: cheque ? d : null, ref: a.ref ?? '', amount: lineAmount(line), description: line.description, status: 'COMPLETED', bankEntry: '', bankReconciled: '' };
      const fields = k.kind === 'BANK_PAYMENT'
        ? { ...common, pvDate: d, favoredTo: a.favouredTo ?? '', realizedDate: d, pdcEntry: '' }
        : { ...common, depDate: d, party: a.favouredTo ?? '', favouredTo: a.favouredTo ?? '', realizationDate: d, bank: line.chequeNo ? 'CBD' : '' };
      const rec = store.insert(k, fields);
      audit.record(ctx.conn.user, k, 'CREATE', rec, { diff: fieldDiff(null, rec), snapshot: rec, batchId });
      audit.announce(ctx, k, 'create', { data: rec, id: rec.id });
      added.push(structuredClone(rec));
    }
    for (const id of ignoredStatementIds) ignored.add(String(id));
    for (const id of unignoredStatementIds) ignored.delete(String(id));
    return { added, matched, batchId };
  });

  server.registerControl('reconciliation-links', () => [...links.values()].map(publicLink));

  const seedBase = server.seed;
  server.seed = () => {
    seedBase();
    seedReconciliation(server, confirm);
  };
}

// The demonstration: payments for the statement's cheques and receipts for its transfers, most of
// January confirmed, February left to the automatic proposals, one cheque paid for a different
// amount (a conflict), transfers with two possible receipts, and lines with no record at all.
function seedReconciliation(server, confirm) {
  const st = server.statements;
  const store = server.recordStore;
  const audit = server.recordAudit;
  const admin = [...server.users.values()].find((u) => u.role === 'ADMIN') ?? null;
  const lines = st.allLines().sort((a, b) => (a.valueDate < b.valueDate ? -1 : 1));
  const put = (kind, rec) => {
    const k = KINDS[kind];
    try {
      const stored = store.insert(k, rec);
      audit.record(admin, k, 'CREATE', stored, { diff: fieldDiff(null, stored), snapshot: stored });
      return stored;
    } catch {
      return null;
    }
  };
  const matches = [];
  lines.forEach((l, i) => {
    const d = l.valueDate.slice(0, 10);
    const year = Number(d.slice(0, 4));
    const month = Number(d.slice(5, 7));
    const party = l.description.replace(/^(CHQ PAID|TRANSFER FROM)\s+/, '');
    let rec = null;
    if (i % 9 === 8) return; // a line nobody recorded yet
    if (l.txnType === 'Debit' && l.chequeNo) {
      const amount = i % 11 === 5 ? l.debit + 250 : l.debit;
      rec = put('BANK_PAYMENT', { year, paymentType: 'CHEQUE', pvNo: String(9000 + l.id), pvDate: d, chequeNo: l.chequeNo, chequeDate: d, favoredTo: party, description: 'Supplier payment', amount, status: 'PENDING', pdcEntry: '', bankEntry: '', bankReconciled: '' });
      if (rec && month === 1 && i % 11 !== 5 && i % 4 !== 3) matches.push({ statementId: l.id, entityType: 'BANK_PAYMENT', entityId: rec.id, matchType: 'AUTO_CHEQUE' });
    } else if (l.txnType === 'Credit') {
      rec = put('BANK_RECEIPT', { year, paymentType: 'TT', depDate: d, party, favouredTo: party, amount: l.credit, status: 'PENDING', bankEntry: '', bankReconciled: '' });
      if (i % 7 === 2) put('BANK_RECEIPT', { year, paymentType: 'TT', depDate: d, party, amount: l.credit, status: 'PENDING', bankEntry: '', bankReconciled: '' });
      if (rec && month === 1 && i % 7 !== 2) matches.push({ statementId: l.id, entityType: 'BANK_RECEIPT', entityId: rec.id, matchType: 'AUTO_TRANSFER' });
    }
  });
  if (matches.length > 0) confirm({ conn: { user: admin }, params: {} }, matches, { seeded: true });
}

// The plain checks of long answers stand in for their schemas only where the schema also passes:
// whatever the schema turns down, the plain check turns down too (and the schema then names why).
import { describe, expect, it } from 'vitest';

import { ANSWERS } from '../../lib/api/answers';
import { QUICK_CHECKS } from '../../lib/api/schemas/quick-checks';

const line = { id: 's1', importBatchId: 'b1', sourceFile: 'jan.xlsx', valueDate: '2025-01-02T00:00:00.000Z' };
const link = { id: 'l1', statementId: 's1', entityType: 'BANK_PAYMENT', entityId: 5 };
const proposal = { statementId: 's1', entityType: 'BANK_RECEIPT', entityId: '9', matchType: 'AUTO_TRANSFER' };
const preview = { auto: [proposal], conflicts: [], pending: [{ statementId: 's2' }], ignorable: [{ statementId: 's3', ignoreCategory: 'CASH_DEPOSIT' }] };

type Command = 'get_bank_statements' | 'preview_reconciliation' | 'get_bank_payments' | 'preview_bank_statement_import' | 'import_bank_statement';
const cases: [string, Command, unknown][] = [
  ['rows with and without links', 'get_bank_statements', [{ statement: line, link }, { statement: { id: 7 }, link: null }, { statement: line }]],
  ['no rows', 'get_bank_statements', []],
  ['not a list', 'get_bank_statements', { rows: [] }],
  ['a row without its line', 'get_bank_statements', [{ link: null }]],
  ['a line whose id is an object', 'get_bank_statements', [{ statement: { id: {} } }]],
  ['a line whose id is not a finite number', 'get_bank_statements', [{ statement: { id: Infinity } }]],
  ['a line whose batch is a number', 'get_bank_statements', [{ statement: { ...line, importBatchId: 3 } }]],
  ['a line given as a list', 'get_bank_statements', [{ statement: [line] }]],
  ['a link without its record', 'get_bank_statements', [{ statement: line, link: { ...link, entityId: undefined } }]],
  ['a link whose kind is a number', 'get_bank_statements', [{ statement: line, link: { ...link, entityType: 1 } }]],
  ['a row that is null', 'get_bank_statements', [null]],
  ['a full preview', 'preview_reconciliation', preview],
  ['a preview without conflicts', 'preview_reconciliation', { ...preview, conflicts: undefined }],
  ['a preview whose pending is an object', 'preview_reconciliation', { ...preview, pending: {} }],
  ['a proposal without a line', 'preview_reconciliation', { ...preview, auto: [{ entityType: 'X', entityId: 1 }] }],
  ['an ignorable line whose category is a number', 'preview_reconciliation', { ...preview, ignorable: [{ statementId: 's', ignoreCategory: 5 }] }],
  ['a preview that is a list', 'preview_reconciliation', []],
  ['payments with documents', 'get_bank_payments', [{ id: 1, documents: ['a.pdf', { path: 'b.png', type: null }] }, { id: 'p2', documents: null }]],
  ['a payment without id', 'get_bank_payments', [{ id: 1 }, { amount: 5 }]],
  ['a document that is a number', 'get_bank_payments', [{ id: 1, documents: [7] }]],
  ['a document without its path', 'get_bank_payments', [{ id: 1, documents: [{ type: 'INVOICE' }] }]],
  ['documents that are an object', 'get_bank_payments', [{ id: 1, documents: {} }]],
  ['a duplicate check', 'preview_bank_statement_import', { duplicates: [0, 4], newCount: 3, duplicateCount: 2 }],
  ['a duplicate check without counts', 'preview_bank_statement_import', { duplicates: [], newCount: null }],
  ['a duplicate index given as text', 'preview_bank_statement_import', { duplicates: ['1'], newCount: 1, duplicateCount: 1 }],
  ['a duplicate index that is not a number', 'preview_bank_statement_import', { duplicates: [NaN], newCount: 1, duplicateCount: 1 }],
  ['a count that is infinite', 'preview_bank_statement_import', { duplicates: [], newCount: Infinity, duplicateCount: 0 }],
  ['a duplicate check without its list', 'preview_bank_statement_import', { newCount: 1, duplicateCount: 0 }],
  ['an import with its stored lines', 'import_bank_statement', { added: [line, { id: 8, importBatchId: null }], skipped: 2 }],
  ['an import that stored nothing', 'import_bank_statement', { added: [], skipped: null }],
  ['an import whose skipped is text', 'import_bank_statement', { added: [line], skipped: '2' }],
  ['an import whose line has no id', 'import_bank_statement', { added: [{ ...line, id: undefined }], skipped: 0 }],
  ['an import whose lines are an object', 'import_bank_statement', { added: { 0: line }, skipped: 0 }],
  ['an import answer that is a list', 'import_bank_statement', [line]],
];

describe('the plain checks of long answers', () => {
  it.each(cases)('%s: passes exactly when the schema does', (_name, command, answer) => {
    const schema = ANSWERS[command]!;
    expect(QUICK_CHECKS[command]!(answer)).toBe(schema.safeParse(answer).success);
  });
});

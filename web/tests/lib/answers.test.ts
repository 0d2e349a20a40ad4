// Answers are checked at the edge: a wrong shape fails with an error that names the command,
// and answers the server may widen or trim as allowed come through unchanged.
import { describe, expect, it } from 'vitest';

import { UnexpectedAnswerError } from '../../lib/api/errors';
import * as api from '../../lib/server-api';
import { signedInSuite } from './signed-in';
import { passUndoCheck } from '../support/undo-check-script';

const session = signedInSuite();

type Call = () => Promise<unknown>;

describe('a wrong-shaped answer', () => {
  it.each<[string, string, unknown, Call, string]>([
    ['payments that are not a list', 'get_bank_payments', { rows: [] }, () => api.getBankPayments(2025), 'the answer: Invalid input: expected array'],
    ['a payment without id', 'get_bank_payments', [{ id: 1 }, { amount: 5 }], () => api.getBankPayments(2025), '[1].id'],
    ['a document entry that is a number', 'get_bank_receipts', [{ id: 1, documents: [7] }], () => api.getBankReceipts(2025), '[0].documents[0]'],
    ['a current user given as text', 'get_current_user', 'Ann', () => api.getCurrentUser(), 'expected object'],
    ['a current user without role', 'get_current_user', { id: 1, name: 'Ann' }, () => api.getCurrentUser(), 'role'],
    ['a permission list that is an object', 'get_current_user', { id: 1, name: 'A', role: 'USER', permissions: {} }, () => api.getCurrentUser(), 'permissions'],
    ['users that are null', 'get_users', null, () => api.getUsers(), 'expected array'],
    ['a login answer that is a list', 'login', [], () => api.login('1234'), 'expected object'],
    ['shortcuts that are null', 'get_user_shortcuts', null, () => api.getUserShortcuts(), 'expected array'],
    ['a setting value that is a number', 'get_app_setting', { value: 5 }, () => api.getAppSetting('dateFormat'), 'value'],
    ['Tally settings that are missing', 'get_tally_settings', null, () => api.getTallySettings(), 'expected object'],
    ['a statement row without its line', 'get_bank_statements', [{ link: null }], () => api.getBankStatements(), '[0].statement'],
    ['a preview without conflicts', 'preview_reconciliation', { auto: [], pending: [], ignorable: [] }, () => api.previewReconciliation(), 'conflicts'],
    ['activities without logs', 'get_recent_activities', { total: 0 }, () => api.getRecentActivities({}), 'logs'],
  ])('%s fails naming the command', async (_name, command, answer, call, detail) => {
    session.server.script(command, { result: answer }, { times: 1 });
    const error = await call().then(
      () => null,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(UnexpectedAnswerError);
    expect((error as UnexpectedAnswerError).command).toBe(command);
    expect(api.formatError(error)).toContain(`The server's answer to ${command} has an unexpected shape:`);
    expect(api.formatError(error)).toContain(detail);
    expect(session.bridge.logLines('error')).toContain(`[WS] ${api.formatError(error)}`);
  });

  it('a required-field setting of the wrong shape counts as none, as any unreadable setting does', async () => {
    session.server.script('get_app_setting', { result: { value: ['x'] } }, { times: 1 });
    expect(await api.getRequiredFields('BANK_PAYMENT')).toEqual({});
    expect(session.bridge.logLines('error').some((l) => l.startsWith('Failed to load required fields config:'))).toBe(true);
  });

  it('an undo whose answer is not an object comes back as a failed outcome', async () => {
    session.server.script('undo_batch', { result: 'done' }, { times: 1 });
    const outcome = await api.undoBatch('b1', passUndoCheck(session.server, 'undo_batch', { batchId: 'b1' }));
    expect(outcome.success).toBe(false);
    expect(outcome.message).toContain('undo_batch');
  });
});

describe('an answer of the allowed shape comes through unchanged', () => {
  const payment = {
    id: 'p1',
    slNo: 3,
    amount: '12.50',
    documents: ['old.pdf', { path: 'inv.pdf', type: 'INVOICE', extra: true }],
    fieldTheServerAdded: { nested: [1] },
  };
  it.each<[string, string, unknown, Call]>([
    ['a payment with fields the server added and optional ones left out', 'get_bank_payments', [payment, { id: 2 }], () => api.getBankPayments(2025)],
    ['no signed-in user', 'get_current_user', null, () => api.getCurrentUser()],
    ['a user without permissions', 'get_current_user', { id: 1, name: 'A', role: 'USER', isActive: true, team: 'x' }, () => api.getCurrentUser()],
    ['permissions with column text', 'get_users', [{ id: 1, name: 'A', role: 'USER', permissions: [{ tableId: 'bank-payments', allowedColumns: '["amount"]' }] }], () => api.getUsers()],
    ['no stored setting', 'get_app_setting', null, () => api.getAppSetting('dateFormat')],
    ['Tally settings with a field this client does not know', 'get_tally_settings', { enabled: true, newOption: 1 }, () => api.getTallySettings()],
    ['a statement row whose line carries extra fields', 'get_bank_statements', [{ statement: { id: 's1', importBatchId: null, memo: 'm' }, link: null }], () => api.getBankStatements()],
    ['a page without a configuration', 'get_page_config', null, () => api.getPageConfig('bank-payments')],
    ['a text serial number', 'get_next_slno', '0007', () => api.getNextSlNo('BANK_PAYMENT', 2025)],
  ])('%s', async (_name, command, answer, call) => {
    session.server.script(command, { result: answer }, { times: 1 });
    expect(await call()).toEqual(answer);
    expect(session.bridge.logLines('error')).toEqual([]);
  });

  it("the test server's own records, which carry fields of their own", async () => {
    const year = new Date().getFullYear();
    const payments = await api.getBankPayments(year);
    expect(payments.length).toBeGreaterThan(0);
    expect(payments[0]).toMatchObject({ year, favoredTo: expect.any(String), pvNo: expect.any(String) });
  });
});

// Type-level checks of the command map: they hold when `tsc --noEmit` passes; the runtime part
// only keeps vitest from reporting an empty file.
import { describe, expectTypeOf, it } from 'vitest';

import type { Commands } from '../../lib/api/commands';
import { send } from '../../lib/api/send';
import * as api from '../../lib/server-api';
import type { BankPayment, ReconciliationPreview, TallySettings, User } from '../../lib/server-api';

describe('command map', () => {
  it('records: a year in, the payments of that year out', () => {
    expectTypeOf<Commands['get_bank_payments']['params']>().toEqualTypeOf<{ year?: number }>();
    expectTypeOf<Commands['get_bank_payments']['result']>().toEqualTypeOf<BankPayment[]>();
    expectTypeOf(api.getBankPayments).parameters.toEqualTypeOf<[year?: number]>();
    expectTypeOf(api.getBankPayments).returns.resolves.toEqualTypeOf<BankPayment[]>();
  });

  it('users: the signed-in user or null', () => {
    expectTypeOf(api.getCurrentUser).returns.resolves.toEqualTypeOf<User | null>();
    expectTypeOf(api.checkAdmin).returns.resolves.toEqualTypeOf<boolean>();
  });

  it('send follows the map for params and result', () => {
    expectTypeOf(send<'preview_reconciliation'>).parameter(1).toEqualTypeOf<{ year: number | null }>();
    expectTypeOf(send<'preview_reconciliation'>).returns.resolves.toEqualTypeOf<ReconciliationPreview>();
    expectTypeOf(send<'get_tally_settings'>).returns.resolves.toEqualTypeOf<TallySettings>();

    // Never called: these lines only have to fail to compile.
    const wrong = () => {
      // @ts-expect-error a year is a number
      void send('get_bank_payments', { year: '2025' });
      // @ts-expect-error no such command
      void send('get_bank_paymentz', {});
      // @ts-expect-error "login" needs its PIN
      void send('login', {});
    };
    expectTypeOf(wrong).toBeFunction();
  });
});

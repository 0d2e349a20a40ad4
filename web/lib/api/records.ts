// The three kinds of bank record: lists of a year, create, update and delete, serial numbers
// and the uniqueness check.
import { send } from './send';
import type { Id } from './types/common';
import type { BankDailyDeposit, BankPayment, BankReceipt, RecordKind, RecordRequest } from './types/records';
import type { WriteOptions } from './write';

export const getBankPayments = (year?: number): Promise<BankPayment[]> => send('get_bank_payments', { year });
export const createBankPayment = (request: RecordRequest<BankPayment>, options?: WriteOptions): Promise<BankPayment> =>
  send('create_bank_payment', { request }, options);
export const updateBankPayment = (id: Id, request: RecordRequest<BankPayment>): Promise<BankPayment> =>
  send('update_bank_payment', { id, request });
export const deleteBankPayment = (id: Id): Promise<unknown> => send('delete_bank_payment', { id });
export const deleteBankPaymentsBatch = (ids: Id[]): Promise<unknown> => send('delete_bank_payments_batch', { ids });

export const getBankReceipts = (year?: number): Promise<BankReceipt[]> => send('get_bank_receipts', { year });
export const createBankReceipt = (request: RecordRequest<BankReceipt>, options?: WriteOptions): Promise<BankReceipt> =>
  send('create_bank_receipt', { request }, options);
export const updateBankReceipt = (id: Id, request: RecordRequest<BankReceipt>): Promise<BankReceipt> =>
  send('update_bank_receipt', { id, request });
export const deleteBankReceipt = (id: Id): Promise<unknown> => send('delete_bank_receipt', { id });
export const deleteBankReceiptsBatch = (ids: Id[]): Promise<unknown> => send('delete_bank_receipts_batch', { ids });

export const getBankDailyDeposits = (year?: number): Promise<BankDailyDeposit[]> => send('get_bank_daily_deposits', { year });
export const createBankDailyDeposit = (request: RecordRequest<BankDailyDeposit>, options?: WriteOptions): Promise<BankDailyDeposit> =>
  send('create_bank_daily_deposit', { request }, options);
export const updateBankDailyDeposit = (id: Id, request: RecordRequest<BankDailyDeposit>): Promise<BankDailyDeposit> =>
  send('update_bank_daily_deposit', { id, request });
export const deleteBankDailyDeposit = (id: Id): Promise<unknown> => send('delete_bank_daily_deposit', { id });
export const deleteBankDailyDepositsBatch = (ids: Id[]): Promise<unknown> => send('delete_bank_daily_deposits_batch', { ids });

export const getNextSlNo = (entityType: RecordKind | string, year?: number): Promise<number | string> =>
  send('get_next_slno', { entityType, year });

// An empty or missing record to leave out is sent as null.
export const checkFieldUniqueness = (
  entityType: RecordKind | string,
  field: string,
  value: unknown,
  year?: number,
  excludeId?: Id | null,
): Promise<boolean> =>
  send('check_unique_value', {
    entityType,
    field,
    value,
    year,
    excludeId: excludeId === undefined || excludeId === null || excludeId === '' ? null : excludeId,
  });

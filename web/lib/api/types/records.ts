// The three kinds of bank record as they travel on the wire, with their attachment references.
import type { Id } from './common';

// One attached document; older records may hold a bare path, read as type "GENERIC".
export interface AttachmentRef {
  path: string;
  type: string;
}
export type StoredAttachment = AttachmentRef | string;

export type RecordKind = 'BANK_PAYMENT' | 'BANK_RECEIPT' | 'BANK_DEPOSIT';
export type PaymentType = 'CHEQUE' | 'TT' | 'CASH';
// Record flags: "Yes" when set, the empty text when not; readers also take "OK".
export type RecordFlag = string;

// What every stored record carries besides the fields of its kind. Dates are ISO date-time text.
export interface RecordBase {
  id: Id;
  slNo?: string | number | null;
  amount?: number | null;
  narration?: string | null;
  documents?: StoredAttachment[] | null;
  year?: number;
  createdAt?: string;
  updatedAt?: string;
}

export interface BankPayment extends RecordBase {
  pvNo?: string | null;
  paymentType?: PaymentType | string | null;
  pvDate?: string | null;
  chequeNo?: string | null;
  chequeDate?: string | null;
  bank?: string | null;
  ref?: string | null;
  favoredTo?: string | null;
  party?: string | null;
  description?: string | null;
  depDate?: string | null;
  realizedDate?: string | null;
  billNo?: string | null;
  status?: string | null;
  pdcEntry?: RecordFlag | null;
  bankEntry?: RecordFlag | null;
  bankReconciled?: RecordFlag | null;
}

export interface BankReceipt extends RecordBase {
  chequeNo?: string | null;
  paymentType?: PaymentType | string | null;
  bank?: string | null;
  chequeDate?: string | null;
  favouredTo?: string | null;
  ref?: string | null;
  party?: string | null;
  depDate?: string | null;
  realizationDate?: string | null;
  billNo?: string | null;
  status?: string | null;
  bankEntry?: RecordFlag | null;
  bankReconciled?: RecordFlag | null;
  remarks?: string | null;
}

export interface BankDailyDeposit extends RecordBase {
  date?: string | null;
  depNo?: string | null;
  // YYYY-MM-DD dates joined by ",".
  salesCashDate?: string | null;
  description?: string | null;
  type?: string | null;
}

export type BankRecord = BankPayment | BankReceipt | BankDailyDeposit;

// A create sends the whole record with its year; an update only the changed fields.
export type RecordRequest<T extends RecordBase> = Partial<Omit<T, 'id'>> & { id?: Id; [field: string]: unknown };

// Edge checks of the tally answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeFlag, maybeNumber, maybeText, textList } from './common';
import { recordSchema } from './records';

export const tallySettingsSchema = loose({ enabled: maybeFlag });
export const tallyTestSchema = loose({ reachable: maybeFlag, companyMatches: maybeFlag, message: maybeText });
export const syncStatusSchema = loose({ status: maybeText, ledgerCount: maybeNumber, finishedAt: maybeText, error: maybeText });
export const ledgerSchema = loose({ id: idSchema, name: z.string(), parentGroup: maybeText, closingBalance: maybeNumber });
const voucherLineSchema = loose({ ledger: z.string(), amount: z.number(), side: z.string() });
export const voucherPreviewSchema = loose({
  lines: z.array(voucherLineSchema),
  warnings: textList.nullish(),
  willBeBlocked: maybeFlag,
  guardErrors: textList.nullish(),
});
export const postResultSchema = loose({ status: z.string(), ledgerRow: recordSchema.nullish(), warnings: textList.nullish(), error: maybeText });
export const postRecordSchema = loose({ id: idSchema, flagKind: z.string(), status: z.string() });
export const matchPreviewSchema = loose({
  matched: z.array(z.unknown()),
  notFound: z.array(z.unknown()),
  skipped: z.array(z.unknown()),
  warnings: textList.nullish(),
});
export const matchResultSchema = loose({
  results: z.array(loose({ status: z.string(), reason: maybeText })),
  updatedRows: z.array(recordSchema),
});

// Edge checks of the statements answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeNumber, maybeText } from './common';
import { recordSchema } from './records';

export const statementLineSchema = loose({ id: idSchema, importBatchId: maybeText, sourceFile: maybeText });
export const linkSchema = loose({ id: idSchema, statementId: idSchema, entityType: z.string(), entityId: idSchema });
export const reconciliationRowSchema = loose({ statement: statementLineSchema, link: linkSchema.nullish() });
export const statementImportSchema = loose({ id: idSchema, sourceFile: maybeText, rowCount: maybeNumber });
export const importPreviewSchema = loose({ duplicates: z.array(z.number()), newCount: maybeNumber, duplicateCount: maybeNumber });
export const importResultSchema = loose({ added: z.array(statementLineSchema), skipped: maybeNumber });
export const proposalSchema = loose({ statementId: idSchema, entityType: z.string(), entityId: idSchema });
export const reconciliationPreviewSchema = loose({
  auto: z.array(proposalSchema),
  conflicts: z.array(proposalSchema),
  pending: z.array(z.unknown()),
  ignorable: z.array(loose({ statementId: idSchema, ignoreCategory: maybeText })),
});
export const confirmationSchema = loose({ confirmed: z.array(linkSchema), batchId: maybeText });
const unlinkSchema = loose({ entityType: z.string(), entityId: idSchema });
export const deletePreviewSchema = loose({ unlinks: z.array(unlinkSchema) });
export const deleteResultSchema = loose({ deleted: maybeNumber, unlinked: z.array(unlinkSchema).nullish() });
const autoAddLineSchema = loose({ statementId: idSchema });
export const autoAddPreviewSchema = loose({
  add: z.array(autoAddLineSchema),
  ignored: z.array(autoAddLineSchema),
  skipped: z.array(autoAddLineSchema),
});
export const autoAddResultSchema = loose({ added: z.array(recordSchema), matched: maybeNumber });

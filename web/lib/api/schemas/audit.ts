// Edge checks of the audit answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { loose, maybeNumber } from './common';

const entrySchema = loose({});
export const auditListSchema = z.array(entrySchema);
export const activityPageSchema = loose({ logs: z.array(entrySchema), total: maybeNumber });
export const undoableSchema = loose({ undoable: z.array(entrySchema), redoable: z.array(entrySchema) });
export const lastActionSchema = loose({});
// Batch undo and redo copy the result's members over {success: true}; nothing is fine too.
export const batchOutcomeSchema = loose({}).nullish();

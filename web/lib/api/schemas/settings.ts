// Edge checks of the settings answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeFlag, maybeNumber, maybeText } from './common';

export const pageConfigSchema = loose({ allowSavingWithoutDocs: maybeFlag, slNoConfig: loose({ restartEveryYear: maybeFlag }).nullish() }).nullish();
export const tablePreferencesSchema = loose({
  settings: loose({ columnOrder: z.array(z.string()).nullish(), columnSizing: z.record(z.string(), z.number()).nullish() }).nullish(),
  columnTypes: z.record(z.string(), z.unknown()).nullish(),
}).nullish();
export const appSettingSchema = loose({ value: maybeText }).nullish();
export const fieldMemorySchema = loose({ id: idSchema, value: z.string(), useCount: maybeNumber, isActive: maybeFlag });

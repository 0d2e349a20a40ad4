// Edge checks of the admin answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeFlag, maybeNumber, maybeText } from './common';

export const backupSettingsSchema = loose({ enabled: maybeFlag, sftpPort: maybeNumber, authKind: maybeText }).nullish();
export const backupStatusSchema = loose({ running: maybeFlag, phase: maybeText, overallPercent: maybeNumber });
export const backupLogSchema = loose({ seq: maybeNumber, level: maybeText, message: maybeText });
export const updateInfoSchema = loose({
  update_available: z.boolean(),
  latest_version: maybeText,
  file: loose({ name: z.string(), size: maybeNumber, sha256: maybeText }).nullish(),
});
export const reminderConfigSchema = loose({ id: idSchema, name: maybeText, isActive: maybeFlag, targetIds: z.array(idSchema).nullish() });
export const reminderLogSchema = loose({ id: idSchema, triggered: maybeFlag, checkedAt: maybeText });
export const reminderTestSchema = loose({ conditionMet: maybeFlag, configName: maybeText, message: maybeText });

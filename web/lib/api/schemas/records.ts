// Edge checks of the records answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose } from './common';

export const attachmentSchema = z.union([z.string(), loose({ path: z.string(), type: z.string().nullish() })]);

// Only what the pages build on is checked: the id and the documents list; the server's other
// fields pass as they came, since the pages normalise them.
export const recordSchema = loose({
  id: idSchema,
  documents: z.array(attachmentSchema).nullish(),
});
export const recordListSchema = z.array(recordSchema);

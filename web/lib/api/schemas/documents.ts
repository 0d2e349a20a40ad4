// Edge checks of the documents answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeFlag, maybeNumber, maybeText } from './common';

export const documentConfigSchema = loose({
  mainType: z.string(),
  documentType: z.string(),
  isRequired: maybeFlag,
  namingFormat: maybeText,
  requiredFor: maybeText,
});
export const documentMetaSchema = loose({ path: z.string(), originalName: maybeText, mimeType: maybeText });
export const recentDocumentSchema = loose({ id: idSchema, filePath: z.string(), docType: maybeText, fileSize: maybeNumber });
export const mobileSessionSchema = loose({ id: z.string(), status: maybeText });
export const mobileFileSchema = loose({ id: idSchema, filePath: z.string() });

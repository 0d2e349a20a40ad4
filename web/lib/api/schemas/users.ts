// Edge checks of the users answers: what pages build on must be there; the rest passes as it came.
import { z } from 'zod';

import { idSchema, loose, maybeFlag, maybeText } from './common';

export const permissionSchema = loose({
  tableId: z.string(),
  allowedColumns: z.union([z.array(z.unknown()), z.string()]).nullish(),
  canDelete: maybeFlag,
});

export const userSchema = loose({
  id: idSchema,
  name: z.string(),
  role: z.string(),
  isActive: maybeFlag,
  permissions: z.array(permissionSchema).nullish(),
});

// "login" answers the user when it has one; a bare object still carries the token.
export const signedInSchema = loose({ name: maybeText, sessionToken: maybeText });

export const shortcutSchema = loose({ actionId: z.string(), binding: z.string() });

export const notificationSchema = loose({ id: idSchema, title: maybeText, body: maybeText, dedupKey: maybeText });

export const actionItemSchema = loose({ id: idSchema, kind: maybeText, title: maybeText, body: maybeText, payload: maybeText, createdAt: maybeText });

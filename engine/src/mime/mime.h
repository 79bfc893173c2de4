#pragma once

// The MIME reader: RFC 5322 messages, mailboxes and HTML bodies.
#include "mime/encoded_words.h"
#include "mime/entity_walk.h"
#include "mime/header_block.h"
#include "mime/header_param.h"
#include "mime/html_text.h"
#include "mime/mbox.h"
#include "mime/transfer_encoding.h"

#pragma once

#include <QStringView>

// Member names the built-in classes answer, resolved once when a script compiles so that
// a call like List.Add finds its member without comparing names at run time.
enum TMemberId : int {
    mUnknown = -1,
    mCreate, mCreateFmt, mFree, mAdd, mInsert, mDelete, mClear, mCount, mStrings, mText, mCommaText,
    mDelimiter, mDelimitedText, mStrictDelimiter, mIndexOf, mSort, mSorted, mNames, mValues,
    mValueFromIndex, mIndexOfName, mLoadFromFile, mSaveToFile, mMessage, mClassName, mCaseSensitive,
    mExchange, mAddStrings, mQuoteChar, mNameValueSeparator, mDuplicates, mDestroy, mCapacity,
    mMemberCount
};

int MemberIdOf(QStringView name);
